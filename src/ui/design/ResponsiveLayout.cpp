/*
 * Keeps one ResponsiveLayout per view, created as the view's direct child, which filters events of
 * both the view and its top-level window. Show and ParentChange on the view rebind the tracker to
 * the current window. Resize and Move on that window re-measure its frame and emit compactChanged
 * only when the flag flips. The free helpers apply the base or compact value at once, then follow
 * the signal, with the view as the connection's context so the connection goes away with the view.
 */
#include "ui/design/ResponsiveLayout.h"

#include "ui/design/TypeScale.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

namespace vantrel {

ResponsiveLayout::ResponsiveLayout(QWidget *view)
    : QObject(view)
    , m_view(view)
{
    view->installEventFilter(this);
}

ResponsiveLayout *ResponsiveLayout::of(QWidget *view)
{
    // Direct children only, so a tracker belonging to a nested child view is never picked up, and
    // repeated calls for the same view return the same tracker.
    if (auto *existing = view->findChild<ResponsiveLayout *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto *tracker = new ResponsiveLayout(view);
    // A hidden view may not sit in its final window yet, so measuring waits for its Show event.
    if (view->isVisible())
        tracker->attachToWindow();
    return tracker;
}

bool ResponsiveLayout::isCompactSize(const QSize &frame)
{
    return frame.width() < compactWidthBelow || frame.height() < compactHeightBelow;
}

void ResponsiveLayout::attachToWindow()
{
    QWidget *window = m_view->window();
    if (window != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        // When the view is itself the window, the filter installed in the constructor already
        // receives the window's events.
        if (window != m_view)
            window->installEventFilter(this);
    }
    measure();
}

void ResponsiveLayout::measure()
{
    if (!m_window)
        return;
    m_windowSize = m_window->frameGeometry().size();
    const bool compact = isCompactSize(m_windowSize);
    // Emits only on a flip: 1200 x 800 to 1100 x 800 stays non-compact and emits nothing, while
    // 1200 x 680 falls under the 700 px height and emits true.
    if (compact != m_compact) {
        m_compact = compact;
        Q_EMIT compactChanged(compact);
    }
}

bool ResponsiveLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        // Appearing, or moving to another window, re-reads the hosting window.
        if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
            attachToWindow();
    }
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        measure();
    return QObject::eventFilter(watched, event);
}

ResponsiveLayout *responsiveLayout(QWidget *view)
{
    return ResponsiveLayout::of(view);
}

void responsivePadding(QWidget *view, int base, int compact)
{
    auto *tracker = ResponsiveLayout::of(view);
    const auto apply = [view, base, compact](bool isCompact) {
        if (QLayout *layout = view->layout()) {
            const int m = isCompact ? compact : base;
            layout->setContentsMargins(m, m, m, m);
        }
    };
    apply(tracker->isCompact());
    QObject::connect(tracker, &ResponsiveLayout::compactChanged, view, apply);
}

void responsiveFont(QWidget *view, qreal base, qreal compact)
{
    auto *tracker = ResponsiveLayout::of(view);
    const auto apply = [view, base, compact](bool isCompact) {
        view->setFont(TypeScale::system(isCompact ? compact : base));
    };
    apply(tracker->isCompact());
    QObject::connect(tracker, &ResponsiveLayout::compactChanged, view, apply);
}

void responsiveSpacing(QWidget *view, int base, int compact)
{
    auto *tracker = ResponsiveLayout::of(view);
    const auto apply = [view, base, compact](bool isCompact) {
        if (QLayout *layout = view->layout())
            layout->setSpacing(isCompact ? compact : base);
    };
    apply(tracker->isCompact());
    QObject::connect(tracker, &ResponsiveLayout::compactChanged, view, apply);
}

} // namespace vantrel
