#include "X11Desktop.h"

#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <csignal>
#include <functional>

namespace desktop {

namespace {
Display *display()
{
    static Display *d = XOpenDisplay(nullptr);
    return d;
}

int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

bool wait(const std::function<bool()> &condition, int timeoutMs)
{
    return vantrel::testing::waitUntil(condition, timeoutMs);
}

QString classOf(Window window)
{
    XClassHint hint{};
    if (!XGetClassHint(display(), window, &hint))
        return {};
    const QString name = QString::fromLocal8Bit(hint.res_class);
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
}

Window parentOf(Window window)
{
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display(), window, &root, &parent, &children, &count))
        return 0;
    if (children)
        XFree(children);
    return parent == root ? 0 : parent;
}

bool isViewable(Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display(), window, &attributes) && attributes.map_state == IsViewable;
}

qint64 pidOf(Window window);

// A viewable top-level window of that class (a child of the root, or of a window manager's frame);
// of that process, when the window tells its process.
Window findWindow(const QString &className, qint64 pid)
{
    Display *d = display();
    auto *previous = XSetErrorHandler(ignoreErrors);
    std::function<Window(Window, int)> search = [&](Window parent, int depth) -> Window {
        Window root = 0;
        Window up = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (!XQueryTree(d, parent, &root, &up, &children, &count))
            return 0;
        for (unsigned int i = 0; i < count && !found; ++i) {
            // A window of the class is an application's top level, and what lies inside it is that
            // application's own: Java's frame holds a window of the frame's class that names no
            // process. One not viewable yet (the window manager is still framing it) is waited
            // for, not searched: a part inside it turns viewable along with it, and would be taken
            // for it.
            if (classOf(children[i]) == className) {
                const qint64 owner = pidOf(children[i]);
                if ((owner == 0 || owner == pid) && isViewable(children[i]))
                    found = children[i];
            } else if (depth < 2) {
                found = search(children[i], depth + 1);
            }
        }
        if (children)
            XFree(children);
        return found;
    };
    const Window found = search(DefaultRootWindow(d), 0);
    XSync(d, False);
    XSetErrorHandler(previous);
    return found;
}
// Asks a helper of the desktop to end, and makes it.
void endProcess(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(3000))
        process.kill();
    process.waitForFinished(1000);
}

QList<unsigned long> propertyValues(unsigned long window, const char *name, Atom type);
} // namespace

WindowManager::WindowManager()
{
    Display *d = display();
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    m_running = m_process.waitForStarted() && wait([&] {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data);
        const bool managed = data && count == 1;
        if (data)
            XFree(data);
        return managed;
    }, 15000);
}

WindowManager::~WindowManager()
{
    endProcess(m_process);
    // Its property stays on the root window otherwise, and the next one would look ready at once.
    Display *d = display();
    XDeleteProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False));
    XSync(d, False);
}

namespace {
// The process that made a window (its _NET_WM_PID); 0 when it does not say.
qint64 pidOf(Window window)
{
    const QList<unsigned long> values = propertyValues(window, "_NET_WM_PID", XA_CARDINAL);
    return values.size() == 1 ? qint64(values.first()) : 0;
}

// The first viewable window of process `pid` below `parent` (depth-first) inside a window of
// process `host`; 0 when none.
Window viewableWindowInside(Window parent, qint64 host, qint64 pid, bool inside)
{
    Window root = 0;
    Window up = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display(), parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        const qint64 owner = pidOf(children[i]);
        if (inside && owner == pid && isViewable(children[i]))
            found = children[i];
        else
            found = viewableWindowInside(children[i], host, pid, inside || owner == host);
    }
    if (children)
        XFree(children);
    return found;
}
} // namespace

TrayHost::TrayHost()
{
    Display *d = display();
    const Atom tray = XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Its panel at the top right, the icons at a size Qt draws its own at.
    m_process.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype", "request",
                                               "--height", "32", "--SetDockType", "true", "--SetPartialStrut", "true",
                                               "--transparent", "false"});
    m_running = m_process.waitForStarted() && wait([&] { return XGetSelectionOwner(d, tray) != None; }, 15000);
}

TrayHost::~TrayHost()
{
    endProcess(m_process);
    // The next host must not look ready before it took the selection itself.
    Display *d = display();
    const Atom tray = XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False);
    wait([&] { return XGetSelectionOwner(d, tray) == None; }, 3000);
}

unsigned long TrayHost::embeddedIcon(qint64 pid) const
{
    auto *previous = XSetErrorHandler(ignoreErrors);
    const Window icon = viewableWindowInside(DefaultRootWindow(display()), m_process.processId(), pid, false);
    XSync(display(), False);
    XSetErrorHandler(previous);
    return icon;
}

ForeignApp::ForeignApp(const QString &program, const QStringList &arguments, Bridge bridge)
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Without the accessibility bus a GTK application starts faster and leaves no daemon behind.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (bridge == Bridge::Off)
        environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    else
        environment.remove(QStringLiteral("NO_AT_BRIDGE"));
    m_process.setProcessEnvironment(environment);
    m_process.start(program, arguments);
}

ForeignApp::~ForeignApp()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    resume();
    m_process.kill();
    m_process.waitForFinished(3000);
}

unsigned long ForeignApp::waitForWindow(const QString &className, int timeoutMs)
{
    // Two applications of one class (two dialogs of zenity's) are told apart by their process.
    wait([&] { return (m_window = findWindow(className, m_process.processId())) != 0; }, timeoutMs);
    return m_window;
}

bool ForeignApp::waitForFocus(int timeoutMs)
{
    return m_window && wait([&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display(), &focus, &revert);
        auto *previous = XSetErrorHandler(ignoreErrors);
        bool inside = false;
        for (Window w = focus; w && w != PointerRoot && !inside; w = parentOf(w))
            inside = w == m_window;
        XSync(display(), False);
        XSetErrorHandler(previous);
        return inside;
    }, timeoutMs);
}

void ForeignApp::pause()
{
    ::kill(pid_t(m_process.processId()), SIGSTOP);
}

void ForeignApp::resume()
{
    ::kill(pid_t(m_process.processId()), SIGCONT);
}

QByteArray ForeignApp::finishedOutput(int timeoutMs)
{
    wait([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    return m_process.readAllStandardOutput();
}

bool hasDrawing(unsigned long window, int x, int y, int width, int height)
{
    XImage *image = XGetImage(display(), window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long background = XGetPixel(image, 0, 0);
    bool drawn = false;
    for (int row = 0; row < height && !drawn; ++row) {
        for (int column = 0; column < width && !drawn; ++column)
            drawn = XGetPixel(image, column, row) != background;
    }
    XDestroyImage(image);
    return drawn;
}

QSize windowSize(unsigned long window)
{
    auto *previous = XSetErrorHandler(ignoreErrors);
    XWindowAttributes attributes{};
    const bool known = XGetWindowAttributes(display(), window, &attributes);
    XSync(display(), False);
    XSetErrorHandler(previous);
    return known ? QSize(attributes.width, attributes.height) : QSize();
}

namespace {
unsigned int buttonsDown()
{
    Window root = 0;
    Window under = 0;
    int ignored = 0;
    unsigned int buttons = 0;
    XQueryPointer(display(), DefaultRootWindow(display()), &root, &under, &ignored, &ignored, &ignored, &ignored, &buttons);
    return buttons;
}

bool firstButtonUp()
{
    return wait([] { return (buttonsDown() & Button1Mask) == 0; }, 10000);
}
} // namespace

bool click(unsigned long window, int x, int y, int count)
{
    Display *d = display();
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), rootX, rootY, CurrentTime);
    for (int i = 0; i < count; ++i) {
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
    }
    XSync(d, False);
    // A window manager that focuses a window when it is clicked (openbox) holds the pointer at
    // each press, a synchronous grab, until it has looked at the press and let it through to
    // the application. Keys are not held: typed meanwhile, they reach the application before
    // the click, which then moves the cursor and drops what they selected. The click has
    // reached the application once the server has the button up again.
    return firstButtonUp();
}

bool drag(unsigned long window, int fromX, int fromY, int toX, int toY)
{
    Display *d = display();
    const auto moveTo = [&](int x, int y) {
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(d, DefaultScreen(d), rootX, rootY, CurrentTime);
    };
    moveTo(fromX, fromY);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    // The window manager holds the pointer at the press (see click()): the moves count once the
    // application has the press.
    if (!wait([&] { return buttonsDown() & Button1Mask; }, 10000))
        return false;
    constexpr int steps = 8;
    for (int step = 1; step <= steps; ++step) {
        moveTo(fromX + (toX - fromX) * step / steps, fromY + (toY - fromY) * step / steps);
        XSync(d, False);
        QThread::msleep(10);
    }
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    return firstButtonUp();
}

namespace {

// The 32-bit values of a window's property of that type; empty when it has none.
QList<unsigned long> propertyValues(unsigned long window, const char *name, Atom type)
{
    Display *d = display();
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QList<unsigned long> values;
    if (XGetWindowProperty(d, window, XInternAtom(d, name, False), 0, 1024, False, type, &actualType, &format,
                           &count, &after, &data) == Success && data) {
        // Xlib hands 32-bit values over as longs.
        const auto *longs = reinterpret_cast<const unsigned long *>(data);
        if (format == 32)
            values = QList<unsigned long>(longs, longs + count);
        XFree(data);
    }
    return values;
}

} // namespace

QStringList windowStates(unsigned long window)
{
    QStringList states;
    for (const unsigned long atom : propertyValues(window, "_NET_WM_STATE", XA_ATOM)) {
        char *name = XGetAtomName(display(), atom);
        states.append(QString::fromLatin1(name));
        XFree(name);
    }
    return states;
}

long windowDesktop(unsigned long window)
{
    const QList<unsigned long> values = propertyValues(window, "_NET_WM_DESKTOP", XA_CARDINAL);
    return values.size() == 1 ? long(values.first() & 0xFFFFFFFFul) : -1;
}

unsigned long selectionOwner(const char *selection)
{
    Display *d = display();
    return XGetSelectionOwner(d, XInternAtom(d, selection, False));
}

bool waitForOwnerChange(const char *selection, unsigned long previous, int timeoutMs)
{
    return wait([&] { return selectionOwner(selection) != previous; }, timeoutMs);
}

unsigned long selectionTime(const char *selection)
{
    Display *d = display();
    const Window requestor = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = XInternAtom(d, "TEST_SELECTION_TIME", False);
    XConvertSelection(d, XInternAtom(d, selection, False), XInternAtom(d, "TIMESTAMP", False), property, requestor,
                      CurrentTime);
    XSync(d, False);
    unsigned long time = 0;
    XEvent event;
    const bool answered = wait([&] { return XCheckTypedWindowEvent(d, requestor, SelectionNotify, &event); }, 2000);
    if (answered && event.xselection.property != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(d, requestor, property, 0, 1, True, AnyPropertyType, &type, &format, &count, &after,
                               &data) == Success && data && format == 32 && count == 1)
            time = *reinterpret_cast<const unsigned long *>(data); // Xlib hands 32-bit values over as longs
        if (data)
            XFree(data);
    }
    XDestroyWindow(d, requestor);
    XSync(d, False);
    return time;
}

QHash<QString, QByteArray> selectionTargets(const QString &selection)
{
    auto read = [&](const QString &target) {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {"-o", "-selection", selection, "-t", target});
        // The event loop keeps running meanwhile: the owner may be this very process.
        wait([&] { return xclip.state() == QProcess::NotRunning; }, 10000);
        return xclip.exitCode() == 0 ? xclip.readAllStandardOutput() : QByteArray();
    };
    QHash<QString, QByteArray> targets;
    for (const QByteArray &name : read(QStringLiteral("TARGETS")).split('\n')) {
        const QString target = QString::fromLatin1(name.trimmed());
        static const QStringList meta{"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS"};
        if (!target.isEmpty() && !meta.contains(target))
            targets.insert(target, read(target));
    }
    return targets;
}

} // namespace desktop
