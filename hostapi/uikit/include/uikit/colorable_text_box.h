#pragma once
// A static text control drawn in colours of its own: the background filled
// with the back colour, the text in the fore colour, centred both ways.
// Colours are given as 0x00BBGGRR values.
#include <QColor>
#include <QLabel>

#include <cstdint>

namespace uikit {

// The colour of a 0x00BBGGRR value (the top byte is not looked at).
QColor colourOfRgbValue(uint32_t bbggrr);

class ColorableTextBox : public QLabel {
public:
    explicit ColorableTextBox(QWidget* parent = nullptr);

    void backColor(uint32_t bbggrr);
    void foreColor(uint32_t bbggrr);
    QColor backColour() const { return back_; }
    QColor foreColour() const { return fore_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor back_{Qt::white};
    QColor fore_{Qt::black};
};

}  // namespace uikit
