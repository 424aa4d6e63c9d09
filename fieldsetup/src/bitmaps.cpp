/*
 * Loads the program's named PNG bitmaps from the Qt resource folder ":/bitmaps", can turn one
 * colour of a bitmap transparent, and builds the program icon from its 32- and 48-pixel images.
 */
#include "bitmaps.h"

#include <QBitmap>
#include <QString>

namespace fieldsetup {

QPixmap loadBitmap(const char* name) { return QPixmap(QStringLiteral(":/bitmaps/%1.png").arg(QLatin1String(name))); }

QPixmap loadBitmap(const char* name, QColor maskColour) {
    QPixmap pixmap = loadBitmap(name);
    if (!pixmap.isNull()) pixmap.setMask(pixmap.createMaskFromColor(maskColour, Qt::MaskInColor));
    return pixmap;
}

QIcon programIcon() {
    QIcon icon;
    icon.addPixmap(loadBitmap("ICON_FIELDSETUP"));
    icon.addPixmap(loadBitmap("ICON_FIELDSETUP_48"));
    return icon;
}

}  // namespace fieldsetup
