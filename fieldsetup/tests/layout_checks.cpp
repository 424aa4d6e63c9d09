/*
 * Walks a window's widget tree to list its controls, each with its rectangle in window coordinates
 * and the part of it that its containers leave visible, then checks that list for controls that
 * are cut off, text that does not fit, and overlaps. collect recurses from the window downwards,
 * narrowing the clip rectangle at each container, and stops at a control so that the control's own
 * child widgets are never listed. layoutFaults works on the list from placedControls. It uses
 * scrollAreaAround to excuse controls that a scroll area can bring into view, and it formats each
 * fault with describeControl and rectText.
 */
#include "layout_checks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>

#include "magnet_trend_plot.h"
#include "uikit/base_dialog.h"

namespace fieldsetup::testing {
namespace {

// A widget is a control if it is one of these kinds or a trend plot; collect treats every other
// widget as a container and descends into it. The plot is matched with dynamic_cast, which goes by
// the C++ type alone.
bool isControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QMenuBar*>(w) || qobject_cast<const QScrollBar*>(w) ||
           qobject_cast<const QProgressBar*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w) || dynamic_cast<const MagnetTrendPlot*>(w) != nullptr;
}

// The widget's top-left corner is mapped through every parent up to the window, so the rectangle
// is in window coordinates however deep the nesting; the size is the widget's own, before any
// clipping.
QRect inWindow(const QWidget& window, const QWidget* w) {
    return QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
}

// `clip` is the part of `parent` still visible in the window. Each child's visible rectangle is
// its rectangle intersected with `clip`, and that becomes the clip for the child's own children.
// Example: a child at 0,300 60x40 under a clip of 0,0 400x320 gets visible 0,300 60x20.
void collect(const QWidget& window, const QWidget* parent, const QRect& clip, std::vector<PlacedControl>& out) {
    for (const QObject* child : parent->children()) {
        const auto* w = qobject_cast<const QWidget*>(child);
        // Non-widget children such as layouts are skipped, along with top-level children, which
        // have windows of their own, and hidden widgets, which take no place on screen.
        if (w == nullptr || w->isWindow() || !w->isVisibleTo(&window)) continue;
        const QRect rect = inWindow(window, w);
        const QRect visible = rect & clip;
        // A control is recorded whole and not descended into, so the widgets that make it up are
        // not listed beside it and cannot be reported as overlapping it.
        if (isControl(w)) {
            out.push_back({w, rect, visible, false});
            continue;  // its parts are its own
        }
        // A group box is both recorded, with its flag set so that its title is not measured and it
        // may enclose other controls, and descended into for the controls it holds.
        if (qobject_cast<const QGroupBox*>(w) != nullptr) out.push_back({w, rect, visible, true});
        // The narrowed rectangle is passed down. Once it is empty, every descendant's visible
        // rectangle is empty too, so each of them counts as cut off and none can overlap anything.
        collect(window, w, visible, out);
    }
}

// The scroll area whose content holds `w`, if any.
const QScrollArea* scrollAreaAround(const QWidget* w) {
    // Walks up from the parent and returns the nearest scroll area whose content widget contains
    // `w`, or null. Widgets of the area's own frame, such as its scroll bars, are not inside the
    // content, so they get no area.
    for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget())
        if (const auto* area = qobject_cast<const QScrollArea*>(p); area && area->widget() && area->widget()->isAncestorOf(w))
            return area;
    return nullptr;
}

// Only labels, buttons and group-box titles yield text here. An empty result means that
// layoutFaults skips the text check and describeControl quotes nothing.
QString textOf(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(w)) return group->title();
    return {};
}

// Formats as "x,y wxh", e.g. a rectangle at 10,20 of 80 by 24 gives "10,20 80x24".
std::string rectText(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

}  // namespace

// The whole window rect is the starting clip, so anything reaching past the window's edge comes
// out cut off. Controls are listed depth first, in child order.
std::vector<PlacedControl> placedControls(const QWidget& window) {
    std::vector<PlacedControl> out;
    collect(window, &window, window.rect(), out);
    return out;
}

// Builds the class name, then the quoted text if there is any, then the first enclosing dialog
// that has a template (by its template name) or else the first enclosing window's class. The
// dialog test comes first for each ancestor, so a templated dialog that is itself a window is
// named by its template. A widget with no window above it gets only its class and text.
std::string describeControl(const QWidget* w) {
    std::string text = w->metaObject()->className();
    if (const QString t = textOf(w); !t.isEmpty()) text += " '" + t.toStdString() + "'";
    for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (const auto* dialog = dynamic_cast<const uikit::BaseDialog*>(p); dialog && dialog->dialogTemplate())
            return text + " in " + dialog->dialogTemplate()->name();
        if (p->isWindow()) return text + " in " + p->metaObject()->className();
    }
    return text;
}

// Each control is checked on its own for clipping and text fit, then against every later control
// for overlap, so each pair is compared once, in list order.
std::vector<std::string> layoutFaults(const QWidget& window) {
    std::vector<std::string> faults;
    const std::vector<PlacedControl> controls = placedControls(window);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const PlacedControl& c = controls[i];
        if (c.visibleRect != c.rect) {
            // Cut off: only a scroll area whose content holds it whole can
            // bring the rest into sight.
            const QScrollArea* area = scrollAreaAround(c.widget);
            // Reachable only when the whole widget, mapped into the content widget's coordinates,
            // lies inside the content's rect. A control that overflows the scrolled content itself
            // stays cut off.
            const bool reachable =
                area != nullptr &&
                area->widget()->rect().contains(QRect(c.widget->mapTo(area->widget(), QPoint(0, 0)), c.widget->size()));
            if (!reachable)
                faults.push_back(describeControl(c.widget) + " at " + rectText(c.rect) + " is cut off to " +
                                 rectText(c.visibleRect));
        }
        // Group boxes are left out of the text check; their titles are not measured.
        if (!c.groupBox) {
            const QString text = textOf(c.widget);
            const auto* label = qobject_cast<const QLabel*>(c.widget);
            const bool wraps = label != nullptr && label->wordWrap();
            // The width of its text with the margins around it (a push
            // button's size hint has a least width of the style's besides),
            // and at least the height of a line of its font.
            const auto* push = qobject_cast<const QPushButton*>(c.widget);
            const int width = push != nullptr ? push->fontMetrics().horizontalAdvance(text) +
                                                    2 * push->style()->pixelMetric(QStyle::PM_ButtonMargin)
                                              : c.widget->sizeHint().width();
            // Example: push-button text measuring 90 px with a button margin of 6 needs 102 px, so
            // at 100 px wide it is reported. Vertically, only one line of the widget's font is
            // required, whatever the size hint says.
            const QSize needed(width, c.widget->fontMetrics().height());
            // Word-wrapping labels are exempt because they may spread over several lines, and
            // widgets without text are never reported.
            if (!text.isEmpty() && !wraps && (needed.width() > c.widget->width() || needed.height() > c.widget->height()))
                faults.push_back(describeControl(c.widget) + " shows its text in " + std::to_string(c.widget->width()) +
                                 "x" + std::to_string(c.widget->height()) + " of the " + std::to_string(needed.width()) +
                                 "x" + std::to_string(needed.height()) + " pixels it needs");
        }
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const PlacedControl& d = controls[j];
            // Overlap is judged on the visible parts only, so controls that a container clips
            // apart are not reported, and an empty visible rect intersects nothing.
            if (!c.visibleRect.intersects(d.visibleRect)) continue;
            // A group box may contain a control whole; a group box that only partly covers a
            // control is still reported.
            if ((c.groupBox && c.rect.contains(d.rect)) || (d.groupBox && d.rect.contains(c.rect))) continue;
            faults.push_back(describeControl(c.widget) + " at " + rectText(c.visibleRect) + " overlaps " +
                             describeControl(d.widget) + " at " + rectText(d.visibleRect));
        }
    }
    return faults;
}

}  // namespace fieldsetup::testing
