/*
 * Paints a list item as one line of elided text, takes the palette group from the item's enabled
 * and active state, and fills the highlight first when the item is selected.
 */
#include "plain_line_delegate.h"

#include <QPainter>

namespace fieldsetup {

void PlainLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    // A disabled item takes the Disabled group whatever its focus; otherwise an active window
    // gives Active, and anything else gives Inactive.
    const QPalette::ColorGroup group = (option.state & QStyle::State_Enabled) == 0 ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) != 0 ? QPalette::Active
                                                                                     : QPalette::Inactive;
    if (selected) painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    // Save and restore keep this item's font and pen from carrying over to the next item painted.
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    // The margins of the style's own item text.
    const QRect textRect = option.rect.adjusted(3, 0, -3, 0);
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
    painter->restore();
}

}  // namespace fieldsetup
