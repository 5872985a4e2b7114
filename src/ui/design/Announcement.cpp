#include "ui/design/Announcement.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QWidget>

namespace vantrel {

namespace {
const QString noticeName = QStringLiteral("vantrel-announcement-notice");

QAccessibleInterface *announcementFactory(const QString &key, QObject *object)
{
    if (key != QLatin1String("QWidget") || !object || object->objectName() != noticeName)
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Notification);
}
} // namespace

void Announcement::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(&announcementFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

Announcement::Announcement(QWidget *parent)
    : QObject(parent)
    , m_parent(parent)
{
    installFactory();
    // The parent hears of every hide above it too.
    parent->installEventFilter(this);
}

void Announcement::say(const QString &text)
{
    if (text.isEmpty())
        return;
    m_text = text;
    delete m_notice;
    // A hidden window says nothing now, nor when it is shown again.
    if (!m_parent->isVisible())
        return;
    // Named before it has a parent: its accessible interface is made once, on the first question,
    // and must be the notification's.
    auto *notice = new QWidget;
    notice->setObjectName(noticeName);
    notice->setParent(m_parent);
    notice->setFocusPolicy(Qt::NoFocus);
    notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    notice->setAttribute(Qt::WA_NoSystemBackground);
    // Kept out of every layout, in a corner, a pixel wide: shown is all it needs to be.
    notice->setGeometry(0, 0, 1, 1);
    notice->setAccessibleName(text);
    m_notice = notice;
    notice->show();
    notice->lower();
}

void Announcement::sayOrFocus(QWidget *describingControl, const QString &text)
{
    if (describingControl && !describingControl->hasFocus() && describingControl->isEnabled()
        && describingControl->isVisible()) {
        describingControl->setFocus(Qt::OtherFocusReason);
        if (describingControl->hasFocus())
            return;
    }
    say(text);
}

bool Announcement::eventFilter(QObject *watched, QEvent *event)
{
    // Not deleted here: the parent may be in the middle of hiding its children.
    if (watched == m_parent && event->type() == QEvent::Hide && m_notice) {
        m_notice->hide();
        m_notice->deleteLater();
        m_notice = nullptr;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vantrel
