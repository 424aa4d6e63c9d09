#pragma once
// The main window's status line: pane 0 a 13x13 LED (2 % of the width),
// pane 1 the status text (85 %), pane 2 the port (13 %). The LED is grey
// (-1), green (1) or red blinking every 500 ms (any other state).
#include <QLabel>
#include <QPixmap>
#include <QStatusBar>
#include <QTimer>

#include <array>
#include <string>

#include "port_activity.h"

namespace fieldsetup {

class StatusPanel : public QStatusBar {
public:
    explicit StatusPanel(QWidget* parent = nullptr);

    void setPort(int port);  // "COM:%d", or "Demonstration Mode" for 0
    // The port pane adds " closing" or " opening" while the port is.
    void setPortActivity(PortActivity activity);
    void setText(const std::string& text);
    void setLed(int state);

    int ledState() const { return ledState_; }
    // The bitmap the LED shows now: "BMP_ERROR_OK", "BMP_ERROR_ERROR" or "BMP_DORVA_GRAY_LED".
    const char* ledPicture() const { return ledPicture_; }
    bool isBlinking() const { return blinkTimer_.isActive(); }
    QString text() const { return text_->text(); }
    QString portText() const { return port_->text(); }
    // The three pane widths.
    std::array<int, 3> paneWidths() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void show(const char* picture);
    void showPort();
    void blink();

    QLabel* led_;
    QLabel* text_;
    QLabel* port_;
    QPixmap ok_, error_, grey_;
    const char* ledPicture_ = nullptr;
    QTimer blinkTimer_;
    int portNumber_ = 0;
    PortActivity portActivity_ = PortActivity::Idle;
    int ledState_ = -1;
    int blinkPhase_ = 0;
};

}  // namespace fieldsetup
