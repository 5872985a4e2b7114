#pragma once

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QStringList>

namespace vantrel::testing {

// The names of the notifications that started showing, in order: what a screen reader says
// of them. Qt hands its AT-SPI bridge an "object shown" for a widget in the same step that sends
// the widget its Show event; the offscreen platform has no bridge to hand it to, so the Show
// events are what is seen here.
class NotificationWatch : public QObject
{
public:
    NotificationWatch() { qApp->installEventFilter(this); }
    ~NotificationWatch() override { qApp->removeEventFilter(this); }
    NotificationWatch(const NotificationWatch &) = delete;
    NotificationWatch &operator=(const NotificationWatch &) = delete;

    QStringList said;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(watched);
                iface && iface->role() == QAccessible::Notification)
                said.append(iface->text(QAccessible::Name));
        return QObject::eventFilter(watched, event);
    }
};

} // namespace vantrel::testing
