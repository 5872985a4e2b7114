#pragma once

#include "app/ShellSurface.h"

#include <QIcon>
#include <QList>
#include <QPointer>

#include <functional>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace vantrel {

class VantrelWindow;
class WindowManager;

// The delegate's surface on this desktop: the tray item with its menu (when a tray host
// runs), the main window, and hiding and activating the application's windows.
class DesktopShell : public ShellSurface
{
    Q_OBJECT
public:
    DesktopShell(VantrelWindow *mainWindow, WindowManager *windowManager, QObject *parent = nullptr);
    ~DesktopShell() override;

    void installStatusItem() override;
    bool hasStatusItem() const override;
    void showStatusIcon() override;
    void showProcessingFrame(int frame) override;

    bool isMainWindowVisible() const override;
    bool hasVisibleWindows() const override;
    void showMainWindow() override;

    void hideApplication() override;
    void unhideApplication() override;
    void activateApplication() override;
    void deactivateApplication() override;

    // Gives the keyboard focus back to the application the user worked in; set by the
    // shortcut runs, which know that application.
    void setFocusReturn(std::function<void()> focusReturn) { m_focusReturn = std::move(focusReturn); }

    // The menu exists with or without a tray host, so it can be reached (and tested) anyway.
    QMenu *statusMenu() const { return m_menu; }
    QSystemTrayIcon *statusItem() const { return m_trayIcon; }
    QIcon currentStatusIcon() const;
    VantrelWindow *mainWindow() const;

private:
    void constructMenu();
    static bool isUserWindow(const QWidget *window);
    static bool mayHide(const QWidget *window);

    QPointer<VantrelWindow> m_mainWindow;
    QPointer<WindowManager> m_windowManager;
    QMenu *m_menu = nullptr;
    QSystemTrayIcon *m_trayIcon = nullptr;
    QIcon m_statusIcon;
    QList<QPointer<QWidget>> m_hiddenWindows;
    std::function<void()> m_focusReturn;
};

} // namespace vantrel
