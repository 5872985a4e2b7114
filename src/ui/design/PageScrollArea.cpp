#include "ui/design/PageScrollArea.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTextEdit>

namespace vantrel {

namespace {
// Room left between the focused control and the area's edge, for its ring and a line of context.
constexpr int revealMargin = 12;
}

PageScrollArea::PageScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // The application's focus changes, not the area's own Tab handling: Tab that wraps round
    // from a control outside the area, and focus handed on by code, never pass through it.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
}

// The focus moves while the window around the area is torn down (a closing dialog hands the
// activation on): by then this is no PageScrollArea any more, so it stops listening first.
PageScrollArea::~PageScrollArea()
{
    disconnect(m_focusWatch);
}

void PageScrollArea::focusMoved(QWidget *now)
{
    if (!now || !widget() || !widget()->isAncestorOf(now))
        return;
    // A click lands where the user looks: the page stays put under the pointer (a tall field
    // clicked low down would otherwise jump to its top).
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    // A text taller than the view is shown where its caret is, so that what a reader reads is in
    // sight, and coming back to the window (which hands the focus back) leaves a text being read
    // where it was.
    auto *text = qobject_cast<QTextEdit *>(now);
    if (text && now->height() + 2 * revealMargin > viewport()->height()) {
        reveal(text->viewport(), text->cursorRect());
        return;
    }
    reveal(now);
}

void PageScrollArea::reveal(QWidget *target)
{
    if (target)
        reveal(target, target->rect());
}

void PageScrollArea::reveal(QWidget *target, const QRect &part)
{
    if (!target || !widget() || !widget()->isAncestorOf(target))
        return;
    const QRect box(target->mapTo(widget(), part.topLeft()), part.size());
    const QRect shown(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), viewport()->size());
    auto scrollTo = [](QScrollBar *bar, int begin, int end, int first, int length) {
        // Taller than the view: its start is what is read first.
        if (end - begin + 2 * revealMargin > length)
            bar->setValue(begin - revealMargin);
        else if (begin - revealMargin < first)
            bar->setValue(begin - revealMargin);
        else if (end + revealMargin > first + length)
            bar->setValue(end + revealMargin - length);
    };
    scrollTo(verticalScrollBar(), box.top(), box.bottom() + 1, shown.top(), shown.height());
    scrollTo(horizontalScrollBar(), box.left(), box.right() + 1, shown.left(), shown.width());
}

} // namespace vantrel
