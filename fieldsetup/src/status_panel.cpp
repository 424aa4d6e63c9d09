/*
 * Builds the three-pane status bar and runs its LED as a small state machine. setLed chooses grey,
 * green or blinking red and keeps the state in ledState_. While the LED is red, a 500 ms timer
 * calls blink, which alternates red and grey. ledPicture_ remembers the bitmap shown so
 * resizeEvent can apply it again, and showPort rebuilds the port text when the port number or its
 * activity changes.
 */
#include "status_panel.h"

#include <array>
#include <cstring>

#include "bitmaps.h"
#include "language/string_ids.h"
#include "uikit/string_resources.h"

namespace fieldsetup {

namespace text = language::text;

StatusPanel::StatusPanel(QWidget* parent)
    : QStatusBar(parent),
      led_(new QLabel(this)),
      text_(new QLabel(this)),
      port_(new QLabel(this)),
      ok_(loadBitmap("BMP_ERROR_OK")),
      error_(loadBitmap("BMP_ERROR_ERROR")),
      grey_(loadBitmap("BMP_DORVA_GRAY_LED")) {
    setSizeGripEnabled(false);
    led_->setAlignment(Qt::AlignCenter);
    text_->setMinimumWidth(1);
    port_->setMinimumWidth(1);
    for (QLabel* pane : {text_, port_}) pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    addWidget(led_);
    addWidget(text_, 1);
    addWidget(port_);
    blinkTimer_.setInterval(500);
    connect(&blinkTimer_, &QTimer::timeout, this, [this] { blink(); });
    // Starting grey also sets ledPicture_ before any resize reads it.
    show("BMP_DORVA_GRAY_LED");
}

void StatusPanel::setPort(int port) {
    portNumber_ = port;
    showPort();
}

void StatusPanel::setPortActivity(PortActivity activity) {
    portActivity_ = activity;
    showPort();
}

void StatusPanel::showPort() {
    QString text = portNumber_ == 0 ? uikit::loadQString(text::kDemonstrationMode) : QString::fromStdString(uikit::formatString(text::kPortNumber, portNumber_));
    if (portActivity_ == PortActivity::Closing) text += QStringLiteral(" closing");
    if (portActivity_ == PortActivity::Opening) text += QStringLiteral(" opening");
    port_->setText(text);
}

void StatusPanel::setText(const std::string& text) { text_->setText(QString::fromStdString(text)); }

void StatusPanel::show(const char* picture) {
    ledPicture_ = picture;
    // Any name other than the two compared shows the grey bitmap.
    led_->setPixmap(std::strcmp(picture, "BMP_ERROR_OK") == 0      ? ok_
                    : std::strcmp(picture, "BMP_ERROR_ERROR") == 0 ? error_
                                                                   : grey_);
}

void StatusPanel::setLed(int state) {
    if (state == -1) {
        blinkTimer_.stop();  // grey means no state: nothing may blink on
        show("BMP_DORVA_GRAY_LED");
        ledState_ = -1;
        return;
    }
    // Repeating the current state does nothing, so a second red call neither restarts the timer
    // nor resets the blink phase.
    if (state == ledState_) return;
    if (state == 1) {
        blinkTimer_.stop();
        show("BMP_ERROR_OK");
        ledState_ = 1;
        return;
    }
    // Every state other than -1 and 1 is shown as red, and the blink starts from the red picture.
    blinkPhase_ = 0;
    show("BMP_ERROR_ERROR");
    blinkTimer_.start();
    ledState_ = state;
}

void StatusPanel::blink() {
    if (blinkPhase_ != 0) {
        show("BMP_ERROR_ERROR");
        blinkPhase_ = 0;
    } else {
        show("BMP_DORVA_GRAY_LED");
        // Any non-zero blinkPhase_ means grey is showing, so 2 acts like any other non-zero value.
        blinkPhase_ = 2;
    }
}

std::array<int, 3> StatusPanel::paneWidths() const {
    const int w = width();
    // The percentages use integer division, so a width of 800 gives 16, 680 and 104.
    return {w * 2 / 100, w * 85 / 100, w * 13 / 100};
}

void StatusPanel::resizeEvent(QResizeEvent* event) {
    const auto widths = paneWidths();
    // The LED pane is never narrower than 13, and the text pane, added with stretch 1, takes what
    // is left.
    led_->setFixedWidth(std::max(widths[0], 13));
    port_->setFixedWidth(widths[2]);
    QStatusBar::resizeEvent(event);
    show(ledPicture_);
}

}  // namespace fieldsetup
