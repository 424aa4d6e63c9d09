#pragma once
// Draws each item of a list of plain one-line texts (a log that grows while
// the user watches) as the text alone, with the selection's colours. The
// style's own item drawing lays out every visible line anew on each repaint,
// which in a list as tall as a maximized window holds the user-interface
// thread for several frames whenever a line is added and the list scrolls.
#include <QStyledItemDelegate>

namespace fieldsetup {

class PlainLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace fieldsetup
