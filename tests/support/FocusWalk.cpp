#include "FocusWalk.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

#include <algorithm>

namespace vantrel::testing {

bool ReadingOrder::sameRow(const QRect &a, const QRect &b)
{
    const int ma = a.center().y();
    const int mb = b.center().y();
    return ma >= b.top() && ma <= b.bottom() && mb >= a.top() && mb <= a.bottom();
}

bool ReadingOrder::readsBefore(const QRect &a, const QRect &b)
{
    if (sameRow(a, b))
        return a.left() < b.left();
    return a.center().y() < b.center().y();
}

QList<int> ReadingOrder::outOfOrder(const QList<QRect> &boxes)
{
    QList<int> out;
    for (int i = 0; i + 1 < boxes.size(); ++i)
        if (readsBefore(boxes[i + 1], boxes[i]))
            out.append(i);
    return out;
}

FocusWalk::FocusWalk(QWidget *window)
    : m_window(window)
{
}

QList<QWidget *> FocusWalk::walk(int limit, bool backwards)
{
    QList<QWidget *> stops;
    m_closed = false;
    m_presses = 0;
    m_outOfView.clear();
    QWidget *first = QApplication::focusWidget();
    if (!first || !m_window || first->window() != m_window->window())
        return stops;
    stops.append(first);
    // A date field takes Tab from one of its parts (day, month, year) to the next before it lets
    // the focus go, as Qt's date fields do everywhere: those presses stay in one stop, a few each.
    int withinStop = 0;
    constexpr int partsAtMost = 6;
    int stopsWalked = 0;
    while (stopsWalked < limit) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.data();
        QTest::keyClick(target, backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        ++m_presses;
        QWidget *now = QApplication::focusWidget();
        if (now && now == target && qobject_cast<QDateTimeEdit *>(now) && ++withinStop <= partsAtMost)
            continue;
        withinStop = 0;
        ++stopsWalked;
        // Where a user sees it now, before anything else happens.
        if (now && !inView(now) && !m_outOfView.contains(now))
            m_outOfView.append(now);
        if (now == first) {
            m_closed = true;
            break;
        }
        if (!now || now == target)
            break; // stuck: the focus went nowhere, or a control kept it
        stops.append(now);
    }
    return stops;
}

QList<QWidget *> FocusWalk::interactiveControls() const
{
    QList<QWidget *> out;
    if (!m_window)
        return out;
    const auto widgets = m_window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (w->window() != m_window->window() || !w->isVisibleTo(m_window) || !w->isEnabled())
            continue;
        // A table's header sorts with the pointer; the table itself is the stop.
        if (qobject_cast<QScrollBar *>(w) || qobject_cast<QHeaderView *>(w) || w->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        const bool kind = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractItemView *>(w)
            || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QTabBar *>(w)
            || (qobject_cast<QPlainTextEdit *>(w) && !static_cast<QPlainTextEdit *>(w)->isReadOnly())
            || (qobject_cast<QTextEdit *>(w) && !static_cast<QTextEdit *>(w)->isReadOnly())
            // A text put in the Tab order to be read there (a message of a conversation, a run's
            // input and output).
            || ((qobject_cast<QLabel *>(w) || qobject_cast<QTextEdit *>(w)) && (w->focusPolicy() & Qt::TabFocus));
        if (!kind)
            continue;
        // A line edit inside a combo or spin box is that box's.
        if (qobject_cast<QLineEdit *>(w) && (qobject_cast<QComboBox *>(w->parentWidget()) || qobject_cast<QAbstractSpinBox *>(w->parentWidget())))
            continue;
        // An empty list takes no stop of its own.
        if (auto *view = qobject_cast<QAbstractItemView *>(w); view && (!view->model() || view->model()->rowCount() == 0)
            && view->focusPolicy() == Qt::NoFocus)
            continue;
        // A choice of an exclusive group that is not the chosen one is reached with the arrows
        // from the chosen one, as in any group of radio buttons.
        if (auto *button = qobject_cast<QAbstractButton *>(w); button && button->isCheckable() && button->autoExclusive()
            && !button->isChecked()) {
            const auto siblings = button->parentWidget()->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly);
            if (std::any_of(siblings.begin(), siblings.end(), [](QAbstractButton *b) { return b->autoExclusive() && b->isChecked(); }))
                continue;
        }
        QWidget *target = w;
        while (target->focusProxy())
            target = target->focusProxy();
        if (!out.contains(target))
            out.append(target);
    }
    return out;
}

bool FocusWalk::inView(const QWidget *widget)
{
    for (const QWidget *up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        auto *area = qobject_cast<const QAbstractScrollArea *>(up);
        if (!area || !area->viewport()->isAncestorOf(widget))
            continue;
        const QWidget *viewport = area->viewport();
        const QRect box(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        // A control larger than the view shows as much of itself as fits, from its start.
        const QRect needed(box.topLeft(), box.size().boundedTo(viewport->size()));
        if (!viewport->rect().contains(needed))
            return false;
    }
    return true;
}

QRect FocusWalk::globalBox(const QWidget *widget)
{
    // Where it lies in its window as laid out, whatever a scroll area shows of it now: the
    // content of a scroll area counts from the area's top-left corner.
    QPoint at;
    const QWidget *w = widget;
    while (w && !w->isWindow()) {
        const QWidget *parent = w->parentWidget();
        auto *area = parent ? qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) : nullptr;
        // The content's own position in the viewport is the scroll offset: left out.
        if (!area || parent != area->viewport())
            at += w->pos();
        w = parent;
    }
    return QRect(at, widget->size());
}

QString FocusWalk::describe(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("(none)");
    QString label = widget->accessibleName();
    if (label.isEmpty())
        if (auto *button = qobject_cast<const QAbstractButton *>(widget))
            label = button->text();
    if (label.isEmpty())
        label = widget->objectName();
    return QStringLiteral("%1 '%2'").arg(QString::fromLatin1(widget->metaObject()->className()), label);
}

bool FocusWalk::focusShows(QWidget *widget)
{
    QWidget *window = widget->window();
    // In view first, as Tab would have scrolled it.
    for (QWidget *up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up))
            area->ensureWidgetVisible(widget, 8, 8);
    QApplication::processEvents();
    // The box of the widget and a little around it: frames are often drawn by the parent.
    const QRect box = QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()).adjusted(-6, -6, 6, 6).intersected(window->rect());
    auto picture = [&] {
        return window->grab(box).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QImage focused = picture();
    widget->clearFocus();
    QApplication::processEvents();
    const QImage unfocused = picture();
    widget->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // A text field shows it by its caret; any other control by a ring the eye finds.
    const bool field = qobject_cast<QLineEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<QTextEdit *>(widget)
        || qobject_cast<QAbstractSpinBox *>(widget);
    return field ? focused != unfocused : visiblyDifferent(focused, unfocused);
}

bool FocusWalk::visiblyDifferent(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return true;
    // A ring a user can see: enough pixels changed by enough to tell apart at a glance (a ring
    // in the colour of the fill it lies on changes only the antialiased corners, by a little).
    constexpr int contrast = 60;
    const int needed = std::max(8, (a.width() + a.height()) / 2);
    int changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::max({std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                                    std::abs(qBlue(ra[x]) - qBlue(rb[x]))});
            if (d >= contrast && ++changed >= needed)
                return true;
        }
    }
    return false;
}

} // namespace vantrel::testing
