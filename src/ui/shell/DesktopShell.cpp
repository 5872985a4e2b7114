#include "ui/shell/DesktopShell.h"

#include "app/AppDelegate.h"
#include "core/Console.h"
#include "ui/shell/TrayArtwork.h"
#include "ui/shell/VantrelWindow.h"
#include "ui/shell/WindowManager.h"

#include <QApplication>
#include <QDebug>
#include <QMenu>
#include <QSystemTrayIcon>

#include <algorithm>

namespace vantrel {

namespace {
void shellLog(const QString &line)
{
    Console::line(AppDelegate::consolePrefix + line);
}
}

DesktopShell::DesktopShell(VantrelWindow *mainWindow, WindowManager *windowManager, QObject *parent)
    : ShellSurface(parent)
    , m_mainWindow(mainWindow)
    , m_windowManager(windowManager)
{
}

DesktopShell::~DesktopShell()
{
    delete m_menu;
}

void DesktopShell::installStatusItem()
{
    if (!m_menu)
        constructMenu();
    // Without a tray host (GNOME without an extension, a bare X server) there is no item; the
    // main window and its menus carry everything then.
    if (m_trayIcon || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_trayIcon = new QSystemTrayIcon(this);
    m_trayIcon->setToolTip(QStringLiteral("Vantrel"));
    m_trayIcon->setContextMenu(m_menu);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A left click toggles the window; the right click opens the menu by itself.
        if (reason == QSystemTrayIcon::Trigger)
            Q_EMIT statusItemClicked();
    });
    showStatusIcon();
    m_trayIcon->show();
}

bool DesktopShell::hasStatusItem() const
{
    return m_trayIcon != nullptr;
}

void DesktopShell::constructMenu()
{
    m_menu = new QMenu();
    QAction *running = m_menu->addAction(tr("Vantrel is running"));
    running->setEnabled(false);
    m_menu->addSeparator();
    m_menu->addAction(tr("&Open Vantrel"), this, &ShellSurface::openMainWindowRequested);
    m_menu->addSeparator();
    m_menu->addAction(tr("&Quit Vantrel"), this, &ShellSurface::quitRequested);
}

void DesktopShell::showStatusIcon()
{
    m_statusIcon = TrayArtwork::statusIcon();
    if (m_trayIcon) {
        m_trayIcon->setIcon(m_statusIcon);
        m_trayIcon->setToolTip(QStringLiteral("Vantrel"));
    }
}

void DesktopShell::showProcessingFrame(int frame)
{
    m_statusIcon = TrayArtwork::processingFrame(frame);
    if (m_trayIcon) {
        m_trayIcon->setIcon(m_statusIcon);
        m_trayIcon->setToolTip(tr("Vantrel Processing"));
    }
}

VantrelWindow *DesktopShell::mainWindow() const
{
    return m_mainWindow;
}

QIcon DesktopShell::currentStatusIcon() const
{
    return m_statusIcon;
}

bool DesktopShell::isMainWindowVisible() const
{
    return m_mainWindow && m_mainWindow->isVisible() && !m_mainWindow->isMinimized();
}

bool DesktopShell::hasVisibleWindows() const
{
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget *w) {
        return w->isVisible() && !w->isMinimized() && isUserWindow(w);
    });
}

void DesktopShell::showMainWindow()
{
    if (!m_mainWindow)
        return;
    shellLog(QStringLiteral("Found main window, making it key and visible"));
    m_hiddenWindows.removeAll(m_mainWindow);
    if (m_windowManager)
        m_windowManager->setWindow(m_mainWindow);
    if (m_mainWindow->isMinimized())
        m_mainWindow->showNormal();
    else
        m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
    QString frame;
    QDebug(&frame).nospace() << m_mainWindow->frameGeometry();
    shellLog(QStringLiteral("Window setup complete - ") + frame);
}

bool DesktopShell::isUserWindow(const QWidget *window)
{
    // Menus and tips are no windows of their own. Nor is what bypasses the window manager: the
    // tray icon is such a window, embedded in the tray host, which would drop it for good once
    // unmapped, leaving nothing on screen that leads back to the application.
    if (window->windowFlags().testFlag(Qt::BypassWindowManagerHint))
        return false;
    const Qt::WindowType type = window->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

bool DesktopShell::mayHide(const QWidget *window)
{
    // Floating result windows stay where the user can read them.
    return isUserWindow(window) && !window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void DesktopShell::hideApplication()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (!window->isVisible() || !mayHide(window))
            continue;
        m_hiddenWindows.append(window);
        window->hide();
    }
}

void DesktopShell::unhideApplication()
{
    const auto hidden = std::exchange(m_hiddenWindows, {});
    for (const QPointer<QWidget> &window : hidden)
        if (window)
            window->show();
}

void DesktopShell::activateApplication()
{
    QWidget *front = isMainWindowVisible() ? m_mainWindow.data() : nullptr;
    if (!front) {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows)
            if (window->isVisible() && !window->isMinimized() && mayHide(window))
                front = window;
    }
    if (!front)
        return;
    front->raise();
    front->activateWindow();
}

void DesktopShell::deactivateApplication()
{
    if (m_focusReturn)
        m_focusReturn();
}

} // namespace vantrel
