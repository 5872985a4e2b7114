#pragma once

#include "TestEnvironment.h"

#include <QPointer>
#include <QProcessEnvironment>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

namespace vantrel {
class AIResultWindowController;
class ContentView;
class VantrelWindow;
class WindowManager;
}

namespace vantrel::testing {

// Opens each of the application's windows the way a user reaches it (the main window sized
// by the window manager, the sheets from its buttons, a result window as a popup run opens
// it), on the primary screen, against the stand-in backend: one window at a time, so that
// tests and pictures see what a small screen makes of it.
class WindowTour
{
public:
    // The small screens every window must fit: 1024x768, and a 1440x900 screen at twice the
    // scale (720x450 device-independent pixels).
    struct Screen {
        QString tag;      // "1024x768", "scale2"
        QSize pixels;
        int scale;
    };
    static QList<Screen> smallScreens();
    static std::optional<Screen> smallScreen(const QString &tag);
    // The environment a process needs to run offscreen on that screen alone; the platform's
    // configuration file is written to `dir`.
    static QProcessEnvironment environmentFor(const Screen &screen, const QString &dir);

    // "main", "editor", "settings", "usage-log", "history", "statistics", "result",
    // "sign-in", "update-notice".
    static QStringList windows();
    // Every window and state a keyboard reaches: the above (but the update notice), and the
    // sign-up form, the editor with its model list open, the model sheet, the history's detail
    // panel and custom range, and the settings' other tab.
    static QStringList keyboardWindows();

    WindowTour();
    ~WindowTour();

    // The window shown and settled, or null when it did not come up. Closes the one opened
    // before (other than the main window the sheets belong to).
    QWidget *open(const QString &name);
    // Every top-level widget of the window that is shown, for checks.
    QWidget *current() const { return m_current; }
    // The world of the window opened last (its backend, its services).
    TestEnvironment &world() { return *m_world; }
    // Ends the world and its windows: the next window comes up fresh, with nothing a test typed
    // into this one.
    void forget();

private:
    QWidget *openMain(bool signedIn);
    void closeCurrent();

    std::unique_ptr<TestEnvironment> m_world;
    std::unique_ptr<VantrelWindow> m_window;
    WindowManager *m_manager = nullptr;
    std::unique_ptr<AIResultWindowController> m_result;
    QPointer<QWidget> m_current;
    bool m_signedIn = false;
};

} // namespace vantrel::testing
