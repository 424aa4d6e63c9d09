#pragma once
// The program's named bitmaps, from its Qt resources.
#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace fieldsetup {

// The bitmap of that name; with a mask colour, the pixels of that colour
// become transparent. A null pixmap for an unknown name.
QPixmap loadBitmap(const char* name);
QPixmap loadBitmap(const char* name, QColor maskColour);
// The program icon (main window, version dialog, desktop entry).
QIcon programIcon();

}  // namespace fieldsetup
