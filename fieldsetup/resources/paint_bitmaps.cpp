// Paints the program's small bitmaps into PNG files at build time:
//   paint_bitmaps <output folder>
// 16x16 view icons on their mask colour (white, or magenta for the wrench),
// the three 13x13 status LEDs on a transparent ground, and the program icon.
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

#include <cstdio>

namespace {

// ARGB32 keeps the alpha channel, so a transparent ground stays transparent in the LEDs and the
// program icon.
QImage canvas(int size, QColor ground) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(ground);
    return image;
}

QImage info() {
    QImage image = canvas(16, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x1F, 0x4E, 0x9A));
    p.setBrush(QColor(0x2F, 0x6F, 0xD0));
    // Half-pixel coordinates put the 1-pixel antialiased outline on pixel centres, so it stays
    // sharp instead of smearing over two pixels.
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Qt::NoPen);
    // A pixel exactly in the mask colour turns transparent when loaded with that mask, so the
    // white "i" would become a hole through the icon.
    p.setBrush(QColor(0xFE, 0xFE, 0xFE));  // not the mask colour
    p.drawEllipse(QRectF(7, 3.5, 2, 2));
    p.drawRect(QRectF(7, 6.5, 2, 6));
    return image;
}

QImage wrench() {
    QImage image = canvas(16, QColor(0xFF, 0x00, 0xFF));
    QPainter p(&image);
    // Without antialiasing, no edge pixel blends with the magenta ground into a near-magenta
    // colour, which masking would miss and leave as a fringe.
    p.setRenderHint(QPainter::Antialiasing, false);
    // The shapes below are drawn in a frame centred on the image and turned 45°, so the wrench
    // lies diagonally with its head at negative y.
    p.translate(8, 8);
    p.rotate(-45);
    p.setPen(QColor(0x40, 0x40, 0x48));
    p.setBrush(QColor(0x9A, 0x9A, 0xA6));
    p.drawRect(QRectF(-1.5, -1, 3, 8));     // handle
    p.drawEllipse(QRectF(-4, -8, 8, 8));    // head
    p.setBrush(QColor(0xFF, 0x00, 0xFF));
    p.setPen(Qt::NoPen);
    // Drawn in the mask colour with no pen, so after masking the jaw opening shows what lies
    // behind the icon.
    p.drawRect(QRectF(-1.5, -9, 3, 4));     // jaw opening, through to the ground
    return image;
}

QImage connection() {
    QImage image = canvas(16, Qt::white);
    QPainter p(&image);
    // Without antialiasing, the 1-pixel prongs stay single crisp pixel columns.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.setBrush(QColor(0xE0, 0xA0, 0x20));
    p.drawRect(QRect(5, 1, 1, 4));          // prongs
    p.drawRect(QRect(10, 1, 1, 4));
    p.setBrush(QColor(0x50, 0x50, 0x58));
    p.drawRoundedRect(QRectF(3, 5, 10, 6), 1.5, 1.5);  // plug body
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
    p.drawLine(8, 12, 8, 15);               // cable
    return image;
}

// The gradient's centre (5, 4.5) lies up and left of the disc's centre (6.5, 6.5), with radius 7.
// It runs from 160 % lighter through the light colour at the middle to the dark colour at the rim,
// giving an off-centre highlight.
QImage led(QColor light, QColor dark) {
    QImage image = canvas(13, Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(5, 4.5), 7);
    glow.setColorAt(0, light.lighter(160));
    glow.setColorAt(0.5, light);
    glow.setColorAt(1, dark);
    p.setPen(QColor(0x20, 0x20, 0x20));
    p.setBrush(glow);
    p.drawEllipse(QRectF(0.5, 0.5, 12, 12));
    return image;
}

// The program icon: a sensor rod with its head and a ring magnet.
QImage programIcon(int size) {
    QImage image = canvas(size, Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Shapes are laid out on a 48-unit grid. At size 32 the factor is 0.667, so the rod's 14…45
    // becomes about 9.3…30 pixels.
    p.scale(size / 48.0, size / 48.0);
    p.setPen(QPen(QColor(0x1A, 0x2A, 0x40), 1.5));
    // The gradient runs vertically over y 20…28, just around the rod's 21…27, so the rod shades
    // from light at the top to dark at the bottom.
    QLinearGradient rod(0, 20, 0, 28);
    rod.setColorAt(0, QColor(0xE8, 0xEC, 0xF0));
    rod.setColorAt(1, QColor(0x8A, 0x94, 0xA0));
    p.setBrush(rod);
    p.drawRoundedRect(QRectF(14, 21, 31, 6), 2, 2);
    QLinearGradient head(0, 12, 0, 36);
    head.setColorAt(0, QColor(0x4A, 0x90, 0xE2));
    head.setColorAt(1, QColor(0x1C, 0x4E, 0x8C));
    p.setBrush(head);
    p.drawRoundedRect(QRectF(3, 13, 13, 22), 3, 3);
    p.setBrush(QColor(0xE0, 0x3C, 0x31));
    p.drawRoundedRect(QRectF(28, 16, 6, 16), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x7F, 0xE0, 0x7F));
    p.drawEllipse(QRectF(7, 17, 5, 5));
    return image;
}

// Writes "<folder>/<name>.png". A failure is reported on stderr and returned rather than stopping
// the run.
bool save(const QImage& image, const QString& folder, const char* name) {
    const QString path = folder + "/" + name + ".png";
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: paint_bitmaps <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    bool ok = save(info(), folder, "BMP_DORVA_INFO");
    // `save` stands left of `&&`, so every bitmap is still written after an earlier failure, while
    // `ok` remembers that one failed.
    ok = save(wrench(), folder, "BMP_DORVA_WRENCH") && ok;
    ok = save(connection(), folder, "BMP_DORVA_CONNECTION") && ok;
    ok = save(led(QColor(0x20, 0xC0, 0x30), QColor(0x08, 0x50, 0x10)), folder, "BMP_ERROR_OK") && ok;
    ok = save(led(QColor(0xE0, 0x20, 0x20), QColor(0x60, 0x08, 0x08)), folder, "BMP_ERROR_ERROR") && ok;
    ok = save(led(QColor(0xB0, 0xB0, 0xB0), QColor(0x50, 0x50, 0x50)), folder, "BMP_DORVA_GRAY_LED") && ok;
    ok = save(programIcon(32), folder, "ICON_FIELDSETUP") && ok;
    ok = save(programIcon(48), folder, "ICON_FIELDSETUP_48") && ok;
    // Exits with 1 if any bitmap could not be written.
    return ok ? 0 : 1;
}
