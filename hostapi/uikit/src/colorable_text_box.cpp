/*
 * Provides a label that paints its own background and text colours, each set from a packed value
 * whose low byte is red, and repaints whenever either colour changes.
 */
#include "uikit/colorable_text_box.h"

#include <QPainter>

namespace uikit {

// For example, 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF.
QColor colourOfRgbValue(uint32_t bbggrr) {
    return QColor(static_cast<int>(bbggrr & 0xFF), static_cast<int>((bbggrr >> 8) & 0xFF),
                  static_cast<int>((bbggrr >> 16) & 0xFF));
}

ColorableTextBox::ColorableTextBox(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    // The box paints every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ColorableTextBox::backColor(uint32_t bbggrr) {
    back_ = colourOfRgbValue(bbggrr);
    update();
}

void ColorableTextBox::foreColor(uint32_t bbggrr) {
    fore_ = colourOfRgbValue(bbggrr);
    update();
}

void ColorableTextBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The whole rect is filled first, as the opaque-paint attribute requires.
    painter.fillRect(rect(), back_);
    painter.setPen(fore_);
    painter.setFont(font());
    painter.drawText(contentsRect(), static_cast<int>(alignment()), text());
}

}  // namespace uikit
