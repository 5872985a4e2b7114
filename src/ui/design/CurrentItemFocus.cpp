#include "ui/design/CurrentItemFocus.h"

#include "ui/Delay.h"

#include <QAbstractItemView>
#include <QAccessible>

namespace vantrel {

void CurrentItemFocus::reportAfterFocusIn(QAbstractItemView *view)
{
    // The view's own report is sent once its focus-in handling has returned: a turn later.
    Delay::after(std::chrono::milliseconds(0), view, [view] {
        if (!QAccessible::isActive() || !view->hasFocus() || !view->currentIndex().isValid())
            return;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
        QAccessibleInterface *item = iface ? iface->focusChild() : nullptr;
        const int child = item ? iface->indexOfChild(item) : -1;
        if (child < 0)
            return;
        QAccessibleEvent event(view, QAccessible::Focus);
        event.setChild(child);
        QAccessible::updateAccessibility(&event);
    });
}

} // namespace vantrel
