#pragma once
// The segment dialogs' sorted drop-down lists: items stay in alphabetical
// order of their text, letter case aside, whatever order they are added in.
#include <QComboBox>
#include <QVariant>

namespace plugin {

// Inserts the item at its sorted place (after items of equal text).
inline void addSortedItem(QComboBox& list, const QString& text, const QVariant& data) {
    int at = 0;
    while (at < list.count() && list.itemText(at).compare(text, Qt::CaseInsensitive) <= 0) ++at;
    list.insertItem(at, text, data);
}

}  // namespace plugin
