#include "ui/design/Announcement.h"

#include "ui/Delay.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QWidget>

namespace vantrel {

namespace {
const QString noticeName = QStringLiteral("vantrel-announcement-notice");
// How long a notice that a newer one replaced still answers for itself. A reader takes up a
// notification when it comes to it, which under load is seconds after it showed; by then a notice
// already gone is read as a bare "notification", without words.
constexpr std::chrono::seconds replacedNoticeKept{10};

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
    if (m_notice) {
        // Hidden at once, so it is not heard again and its place goes to the new one; it stays a
        // while for a reader still to read it.
        QWidget *replaced = m_notice;
        m_notice = nullptr;
        replaced->hide();
        Delay::after(replacedNoticeKept, replaced, [replaced] { replaced->deleteLater(); });
    }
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
