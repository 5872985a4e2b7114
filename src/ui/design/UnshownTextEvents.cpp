/*
 * Drops caret and selection events whose source is a widget that is not visible; every other event
 * type passes, and so does an event with no source or a source that is not a widget.
 */
#include "ui/design/UnshownTextEvents.h"

#include <QAccessible>
#include <QWidget>

namespace vantrel {

bool UnshownTextEvents::withheld(const QAccessibleEvent *event)
{
    const QAccessible::Event type = event->type();
    if (type != QAccessible::TextCaretMoved && type != QAccessible::TextSelectionChanged)
        return false;
    QObject *source = event->object();
    return source && source->isWidgetType() && !static_cast<QWidget *>(source)->isVisible();
}

} // namespace vantrel
