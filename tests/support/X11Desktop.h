#pragma once

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

// Other people's applications on the test's X server, as a user has them: a window manager,
// applications started as processes with their windows found, the pointer, and the
// selections read the way any other client reads them (xclip). Kept apart from the tests so
// that the X11 headers' macros stay out of Qt code.
namespace desktop {

// The window manager (openbox) while it lives.
class WindowManager
{
public:
    WindowManager();
    ~WindowManager();
    // Whether it started and manages the screen.
    bool running() const { return m_running; }

private:
    QProcess m_process;
    bool m_running = false;
};

// A tray host from the desktop (trayer) that embeds tray icons (XEmbed), while it lives.
class TrayHost
{
public:
    TrayHost();
    ~TrayHost();
    // Whether it started and took the screen's tray selection.
    bool running() const { return m_running; }
    // The window of that process's tray icon, mapped and viewable inside the host; 0 when
    // there is none (never embedded, or dropped by the host).
    unsigned long embeddedIcon(qint64 pid) const;

private:
    QProcess m_process;
    bool m_running = false;
};

// An application of someone else's, started as a process; its top-level window found by its
// class. The process is ended (and resumed first, if paused) when this goes.
class ForeignApp
{
public:
    // Whether a GTK application joins the accessibility bus, as it does on a desktop where a screen
    // reader may run.
    enum class Bridge { Off, On };
    ForeignApp(const QString &program, const QStringList &arguments, Bridge bridge = Bridge::Off);
    ~ForeignApp();

    // Waits for its top-level window of that WM_CLASS class to be mapped; 0 when none came.
    // A window that names its process (_NET_WM_PID) must name this one.
    unsigned long waitForWindow(const QString &className, int timeoutMs = 15000);
    // Waits until that window (or a window inside it) has the keyboard focus.
    bool waitForFocus(int timeoutMs = 10000);
    unsigned long window() const { return m_window; }

    void pause();   // SIGSTOP: the application stops answering anything
    void resume();  // SIGCONT
    // Standard output once it has ended (an entry dialog prints its text when confirmed).
    QByteArray finishedOutput(int timeoutMs = 10000);
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    unsigned long m_window = 0;
};

// Whether anything is drawn in that rectangle of a window: some pixel differs from the others.
bool hasDrawing(unsigned long window, int x, int y, int width, int height);

// The window's _NET_WM_STATE atoms by name, and its _NET_WM_DESKTOP (-1: none).
QStringList windowStates(unsigned long window);
long windowDesktop(unsigned long window);

// The size of a window's own area (without the decoration around it); empty when it is gone.
QSize windowSize(unsigned long window);

// Clicks the pointer `count` times (a triple click selects a line) at a point of a window, and
// waits until the clicks have reached the application: false when they did not within 10 s.
bool click(unsigned long window, int x, int y, int count = 1);
// Presses the first button at one point of a window, moves the pointer to another in a few steps
// and lets go there, as a user selects by dragging; false when that did not reach the application
// within 10 s.
bool drag(unsigned long window, int fromX, int fromY, int toX, int toY);

// The window that owns the selection ("CLIPBOARD", "PRIMARY"); 0 when nobody does.
unsigned long selectionOwner(const char *selection);
// Waits until the selection's owner differs from `previous`.
bool waitForOwnerChange(const char *selection, unsigned long previous, int timeoutMs = 10000);

// The server time at which the selection's owner took it (its TIMESTAMP); 0 when it does not say.
unsigned long selectionTime(const char *selection);

// Every target the selection's owner offers (but TARGETS itself) with the bytes it hands over,
// read by another client (xclip). Empty when nobody owns the selection.
QHash<QString, QByteArray> selectionTargets(const QString &selection = QStringLiteral("clipboard"));

} // namespace desktop
