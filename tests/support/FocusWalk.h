#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>

namespace vantrel::testing {

// Reading order of boxes on a screen: rows top to bottom, left to right in a row. Two boxes
// share a row when each one's vertical middle lies within the other's height.
struct ReadingOrder
{
    static bool sameRow(const QRect &a, const QRect &b);
    static bool readsBefore(const QRect &a, const QRect &b);
    // The positions i where boxes[i + 1] reads before boxes[i]; none for a sequence in order.
    static QList<int> outOfOrder(const QList<QRect> &boxes);
};

// Walks a shown, active window with Tab (or Shift+Tab) from the focus it has, and describes
// its controls for the checks.
class FocusWalk
{
public:
    explicit FocusWalk(QWidget *window);

    // The widgets that took the focus, in order, until the first came back or `limit` stops (a
    // date field's own parts, which Tab also walks, count as its one stop).
    QList<QWidget *> walk(int limit, bool backwards = false);
    bool closed() const { return m_closed; }
    // The stops of the last walk that were out of sight when the focus reached them.
    const QList<QWidget *> &outOfView() const { return m_outOfView; }
    int presses() const { return m_presses; }

    // Every control of the window a user operates: shown, enabled, a kind that takes input
    // (buttons, fields, lists, tables, combo and spin boxes, tab bars), not a scroll bar, not
    // one that lets the pointer through (a label drawn as a button), focus proxies resolved.
    QList<QWidget *> interactiveControls() const;
    // Whether holding the focus changes what `widget` (and the frame drawn around it) looks like:
    // a field's caret appears, any other control draws a ring that is plain to see.
    static bool focusShows(QWidget *widget);
    // Whether two pictures of the same place differ so that a user sees it.
    static bool visiblyDifferent(const QImage &a, const QImage &b);
    // Whether the widget lies inside the part of every scroll area around it that is shown (as
    // much of it as fits, from its top-left corner).
    static bool inView(const QWidget *widget);
    // The widget's box on the screen.
    static QRect globalBox(const QWidget *widget);
    // "ClassName 'accessible name or text'" for messages.
    static QString describe(const QWidget *widget);

private:
    QPointer<QWidget> m_window;
    bool m_closed = false;
    int m_presses = 0;
    QList<QWidget *> m_outOfView;
};

} // namespace vantrel::testing
