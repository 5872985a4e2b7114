/*
 * Speaks text while no window of the application is showing. On the first non-empty say() it makes
 * a one-pixel frameless window that takes no focus, with an Announcement inside it. Each say()
 * shows that window, hands the text to the Announcement and restarts a single-shot timer that
 * hides the window again.
 */
#include "ui/design/AnnouncementWindow.h"

#include "ui/design/Announcement.h"

#include <QTimer>
#include <QWidget>

namespace vantrel {

AnnouncementWindow::AnnouncementWindow(QObject *parent)
    : QObject(parent)
    , m_hide(new QTimer(this))
{
    m_hide->setSingleShot(true);
    m_hide->setInterval(shownFor);
    connect(m_hide, &QTimer::timeout, this, [this] {
        if (m_window)
            m_window->hide();
    });
}

AnnouncementWindow::~AnnouncementWindow() = default;

void AnnouncementWindow::say(const QString &text)
{
    if (text.isEmpty())
        return;
    // The window and its Announcement are made once, then reused; the window is the Announcement's
    // QObject parent.
    if (!m_window) {
        m_window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                                          | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus
                                                          | Qt::WindowTransparentForInput);
        m_window->setAttribute(Qt::WA_ShowWithoutActivating);
        m_window->setAttribute(Qt::WA_TranslucentBackground);
        m_window->setAttribute(Qt::WA_NoSystemBackground);
        m_window->setGeometry(0, 0, 1, 1);
        m_announcement = new Announcement(m_window.get());
    }
    // Shown before saying, since Announcement::say drops any text while its parent is hidden.
    m_window->show();
    m_announcement->say(text);
    m_hide->start();
}

} // namespace vantrel
