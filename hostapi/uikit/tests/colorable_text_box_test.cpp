// The coloured text box: 0x00BBGGRR values become the colours it paints.
#include <gtest/gtest.h>

#include <QImage>

#include "uikit/colorable_text_box.h"

namespace uikit {
namespace {

TEST(ColorableTextBox, ColourValuesAreBlueGreenRedFromTheTopByteDown) {
    const struct {
        uint32_t value;
        QColor expected;
    } cases[] = {
        {0x000000FF, QColor(255, 0, 0)},    // red in the low byte
        {0x0000FF00, QColor(0, 255, 0)},
        {0x00FF0000, QColor(0, 0, 255)},    // blue in the third byte
        {0x0000FFFF, QColor(255, 255, 0)},  // red and green full: yellow
        {0x00123456, QColor(0x56, 0x34, 0x12)},
        {0xFF000000, QColor(0, 0, 0)},      // the top byte is not a colour
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.value);
        EXPECT_EQ(colourOfRgbValue(c.value), c.expected);
    }
}

// Pixels of a painted box: every one is the back colour or blends towards
// the fore colour, and the text shows in the fore colour.
TEST(ColorableTextBox, PaintsItsTextInTheForeColourOnTheBackColour) {
    ColorableTextBox box;
    box.resize(200, 60);
    QFont font = box.font();
    font.setPointSize(24);
    box.setFont(font);
    box.backColor(0x000000);
    box.foreColor(0x00FFFF);
    box.setText("888.8888");
    const QImage image = box.grab().toImage();
    int fore = 0;
    int other = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == QColor(255, 255, 0))
                ++fore;
            else if (c.blue() != 0 || c.red() != c.green())
                ++other;  // neither black nor a shade between black and yellow
        }
    }
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(199, 59), QColor(0, 0, 0));
    EXPECT_GT(fore, 50) << "the digits are drawn in yellow";
    EXPECT_EQ(other, 0);
}

}  // namespace
}  // namespace uikit
