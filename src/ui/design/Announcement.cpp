#include "ui/design/Announcement.h"

#include <QAccessibleWidget>
#include <QEvent>

namespace vantrel {

namespace {
QAccessibleInterface *announcementFactory(const QString &key, QObject *object)
{
    if (key != QLatin1String("vantrel::Announcement") || !object || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Notification);
}
}

void Announcement::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(&announcementFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

Announcement::Announcement(QWidget *parent)
    : QWidget(parent)
{
    installFactory();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // Kept out of every layout, in a corner, a pixel wide: shown is all it needs to be.
    setGeometry(0, 0, 1, 1);
    hide();
    // The parent hears of every hide above it too.
    parent->installEventFilter(this);
}

bool Announcement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Hide)
        hide();
    return QWidget::eventFilter(watched, event);
}

void Announcement::say(const QString &text)
{
    if (text.isEmpty())
        return;
    hide();
    setAccessibleName(text);
    show();
    lower();
}

} // namespace vantrel
