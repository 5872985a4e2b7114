#include "app/HotkeyManager.h"
#include "app/SelectionService.h"
#include "ClipboardManager.h"
#include "core/platform/AccessibleSelection.h"
#include "core/platform/ScreenReaderPresence.h"
#include "core/platform/KeyPoster.h"
#include "platform/QtAccessibilitySwitch.h"
#include "platform/x11/X11RawInput.h"
#include "platform/x11/X11SelectionOwner.h"
#include "platform/x11/X11SelectionReader.h"
#include "AccessibleStandIn.h"
#include "AppProcess.h"
#include "MessageCapture.h"
#include "ReaderStandIn.h"
#include "TestEnvironment.h"
#include "X11Desktop.h"
#include "X11Keyboard.h"
#include "X11TestClient.h"
#include "X11TextOwner.h"
#include "TwoFrames.h"

#include <functional>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <optional>
#include <thread>
#include <vector>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <xcb/xcb.h>
#include <unistd.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace vantrel;
using testing::ReaderStandIn;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kInstrumented = true; // the sanitizer build: every allocation is checked
#else
constexpr bool kInstrumented = false;
#endif

constexpr qint64 cmd = 256;
constexpr qint64 shift = 512;

// The user's clipboard before each capture: several formats, multi-line text with CRLF, binary.
const QList<std::pair<QString, QByteArray>> kUsersClipboard{
    {"text/plain", "the user's\r\nearlier clipboard"},
    {"text/html", "<i>the user's</i> earlier clipboard"},
    {"application/x-vantrel-test", QByteArray("\x00\x01\x02\r\nbinary\xff", 12)},
};

// Another application that owns the user's clipboard (and, when told, a stale PRIMARY
// selection). Lines on stdin: "clipboard", "primary TEXT"; it answers each with "owned".
int runClipboardOwner(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // PRIMARY is taken at the server's current time: Qt would use the time of the last event
    // this process saw, which is older than the terminal's own selection, and the server
    // would refuse it.
    platform::X11SelectionOwner primary("PRIMARY");
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const auto n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending += QByteArray(buffer, n);
        while (pending.contains('\n')) {
            const QByteArray line = pending.left(pending.indexOf('\n'));
            pending.remove(0, line.size() + 1);
            bool owned = true;
            if (line == "clipboard") {
                auto *data = new QMimeData;
                for (const auto &[format, bytes] : kUsersClipboard)
                    data->setData(format, bytes);
                QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
                owned = QGuiApplication::clipboard()->ownsClipboard();
            } else if (line.startsWith("primary ")) {
                const QByteArray text = line.mid(8);
                owned = primary.own({{{"UTF8_STRING", text}, {"STRING", text}}, {}});
            }
            std::puts(owned ? "owned" : "refused");
            std::fflush(stdout);
        }
    });
    return app.exec();
}

// The program in the terminal: shows a line to select, then writes every byte it receives
// (raw: no echo, no line editing) to a file. The file appears once the line is on screen.
int runTerminalProgram(char **argv)
{
    termios raw{};
    tcgetattr(STDIN_FILENO, &raw);
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    std::printf("%s\r\n", argv[3]);
    std::fflush(stdout);
    std::FILE *received = std::fopen(argv[2], "ab");
    char buffer[64];
    for (ssize_t n; (n = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0;) {
        std::fwrite(buffer, 1, std::size_t(n), received);
        std::fflush(received);
    }
    return 0;
}

// A Qt text editor with a file's text in it, all of it selected.
int runQtEditor(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QtEditor"));
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QPlainTextEdit editor;
    editor.setPlainText(QString::fromUtf8(file.readAll()));
    editor.resize(500, 300);
    editor.show();
    editor.activateWindow();
    editor.setFocus();
    editor.selectAll();
    return app.exec();
}

// A browser's page as a screen reader and X see it: a window that owns the selection that follows
// the mouse when told to, and on the accessibility bus a document that reports no selection (its
// caret where the argument puts it: -1 nowhere, as on a page selected whole, 0 or more on a page
// whose selection was cleared), a text field with a word selected, and a password field. While
// the shortcut's keys hold the keyboard, no control of it has the focus, as in GTK. Lines on
// stdin: "focus NAME", answered "heard" once the control's role was asked (the focus was heard);
// "primary TEXT" (a line end in it written as a backslash and an n), answered
// "owned"; "pid elsewhere", answered "changed": the window names a process that is not the one
// on the bus, as a sandboxed browser's does. Options after the caret: "untold", a Java window
// instead: not on the bus, its process the Java launcher's, and it does not tell when it took its
// selection; "paragraphs=N", a page of N paragraphs more; "revealed", the password field shown by
// a "show password" switch: a plain field, the password in it; "page-focused", the page has the
// focus (the shortcut's keys do not take it away); "selected-across", the page selected from "on
// the page" into the word "more" of the paragraph after it; "field-first", with "selected-across",
// a search field before them in the selection (a header's), whose text is its own;
// "refocus-at-grab", the page's focus told again whenever its window gets the keyboard back, as
// Firefox does when the shortcut's keys are let go.
int runAccessiblePage(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    using namespace testing::atspi;
    using testing::AccessibleStandIn;
    using Control = testing::AccessibleControl;
    const auto path = [](const QString &name) { return AccessibleStandIn::path(name); };
    QStringList options;
    for (int i = 3; i < argc; ++i)
        options.append(QString::fromLocal8Bit(argv[i]));
    const bool untold = options.contains("untold");
    testing::AccessibleTree tree;
    tree.insert(AccessibleStandIn::kRoot, Control{0, {}, {path("window")}, {}, {}});
    // Its window is the active one: its X window has the focus.
    tree.insert(path("window"), Control{kFrame, {kActive, kShowing}, {path("page"), path("field"), path("password")}, {}, {}});
    Control document{kDocumentWeb, {kShowing}, {path("paragraph")}, QString(QChar(0xFFFC)), {}, QByteArray(argv[2]).toInt()};
    if (options.contains("page-focused"))
        document.states.append(kFocused);
    // Selected from the first paragraph into the next, told as a browser tells it: the page's
    // selection as the paragraphs' placeholders, each paragraph's as its own.
    const bool across = options.contains("selected-across");
    if (across) {
        document.children.append(path("next"));
        document.text = *document.text + QChar(0xFFFC);
        document.selection = std::pair{0, 2};
        tree.insert(path("next"), Control{kParagraph, {kShowing}, {}, QStringLiteral("more words after it"), std::pair{0, 4}, -1});
        if (options.contains("field-first")) {
            document.children.prepend(path("search"));
            document.text = QChar(0xFFFC) + *document.text;
            document.selection = std::pair{0, 3};
            tree.insert(path("search"), Control{kEntry, {kShowing, kEditable}, {}, QStringLiteral("typed in the search"), std::pair{0, 19}});
        }
    }
    for (const QString &option : std::as_const(options)) {
        if (!option.startsWith("paragraphs="))
            continue;
        for (int i = 0; i < option.mid(11).toInt(); ++i) {
            const QString name = QStringLiteral("more%1").arg(i);
            document.children.append(path(name));
            document.text = *document.text + QChar(0xFFFC);
            tree.insert(path(name), Control{kParagraph, {kShowing}, {}, QStringLiteral("more words %1").arg(i), {}, -1});
        }
    }
    tree.insert(path("page"), document);
    tree.insert(path("paragraph"), Control{kParagraph, {kShowing}, {}, QStringLiteral("words on the page"),
                                           across ? std::optional(std::pair{6, 17}) : std::nullopt, -1});
    tree.insert(path("field"), Control{kEntry, {kShowing, kEditable}, {}, QStringLiteral("selected in the field"), std::pair{0, 8}});
    if (options.contains("revealed"))
        tree.insert(path("password"), Control{kEntry, {kShowing, kEditable}, {}, QStringLiteral("Old-Secret-Zz9"), {}});
    else
        tree.insert(path("password"), Control{kPasswordText, {kShowing, kEditable}, {}, QString(14, QChar(0x25CF)), {}});
    AccessibleStandIn page(tree);
    if (untold)
        ::prctl(PR_SET_NAME, "java", 0, 0, 0);
    Display *display = XOpenDisplay(nullptr);
    if (!display || (!untold && !page.embed(AccessibleStandIn::busAddress())))
        return 1;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 40, 40, 400, 200, 0, 0, 0xffffff);
    XClassHint hint{const_cast<char *>("page"), const_cast<char *>("StandInPage")};
    XSetClassHint(display, window, &hint);
    const long pid = long(::getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&pid), 1);
    const bool refocus = options.contains("refocus-at-grab");
    XSelectInput(display, window, PropertyChangeMask | (refocus ? FocusChangeMask : NoEventMask));
    XMapWindow(display, window);
    XFlush(display);
    const Atom stamp = XInternAtom(display, "_PAGE_STAMP", False);
    std::optional<desktop::X11TextOwner> selection;
    bool taking = false;
    const auto answer = [](const char *line) {
        std::puts(line);
        std::fflush(stdout);
    };
    // Xlib reads events into its queue during any round trip, where the socket does not show them.
    const auto pump = [&] {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == PropertyNotify && event.xproperty.atom == stamp && selection && taking) {
                taking = false;
                XSetSelectionOwner(display, XA_PRIMARY, window, event.xproperty.time);
                if (!untold)
                    selection->ownedSince(event.xproperty.time);
                answer(XGetSelectionOwner(display, XA_PRIMARY) == window ? "owned" : "refused");
            } else if (event.type == SelectionRequest && selection) {
                selection->answer(event.xselectionrequest);
            } else if (event.type == FocusIn && refocus) {
                page.tellFocus(AccessibleStandIn::path(QStringLiteral("page")));
            }
        }
        XFlush(display);
    };
    QSocketNotifier events(ConnectionNumber(display), QSocketNotifier::Read);
    QObject::connect(&events, &QSocketNotifier::activated, pump);
    QTimer sweep;
    QObject::connect(&sweep, &QTimer::timeout, pump);
    sweep.start(20);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const auto n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending += QByteArray(buffer, n);
        while (pending.contains('\n')) {
            const QByteArray line = pending.left(pending.indexOf('\n'));
            pending.remove(0, line.size() + 1);
            if (line.startsWith("focus ")) {
                const QString control = AccessibleStandIn::path(QString::fromUtf8(line.mid(6)));
                const int before = page.rolesAsked(control);
                page.tellFocus(control);
                answer(testing::waitUntil([&] { return page.rolesAsked(control) > before; }, 10000) ? "heard" : "unheard");
            } else if (line == "pid elsewhere") {
                // A process of the sandbox's own process-id space.
                const long elsewhere = 2;
                XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                                PropModeReplace, reinterpret_cast<const unsigned char *>(&elsewhere), 1);
                XSync(display, False);
                answer("changed");
            } else if (line.startsWith("primary ")) {
                // A line end in the text is written as a backslash and an n.
                selection.emplace(display, QByteArray(line.mid(8)).replace("\\n", "\n"));
                taking = true;
                // A server time to own the selection with: the time of a property change.
                XChangeProperty(display, window, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
                pump();
            }
        }
    });
    const int status = app.exec();
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return status;
}

// About 1 MB of text over many lines, with non-ASCII characters in every line.
QString largeText()
{
    QString text;
    for (int line = 0; text.size() < 1024 * 1024; ++line)
        text += QStringLiteral("line %1: the quick brown fox jumps over the lazy dog — ünïcödé, 漢字, שלום\n").arg(line);
    return text;
}

class ClipboardOwner
{
public:
    ClipboardOwner()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), {"--clipboard-owner"});
    }
    ~ClipboardOwner()
    {
        resume();
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }
    bool tell(const QByteArray &line)
    {
        m_process.write(line + '\n');
        return testing::waitUntil([&] { return m_process.canReadLine(); }, 10000)
            && m_process.readLine().trimmed() == "owned";
    }
    void pause() { ::kill(pid_t(m_process.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(m_process.processId()), SIGCONT); }

private:
    QProcess m_process;
};

// A real application with text to capture.
class Application
{
public:
    virtual ~Application() = default;
    // Starts it with the text shown, selected, and its window focused.
    virtual bool start(const QString &text) = 0;
    // Leaves nothing selected in it.
    virtual bool selectNothing() = 0;
    // What reached it from us: its text as the user would submit it, or the bytes its program read.
    virtual QByteArray received() = 0;
    // What it hands over as the selection when `text` is shown selected.
    virtual QString selection(const QString &text) const { return text; }
    // What it received when nothing was sent to it.
    virtual QByteArray untouched(const QString &text) const { return text.toUtf8(); }
    desktop::ForeignApp &app() { return *m_app; }

protected:
    std::unique_ptr<desktop::ForeignApp> m_app;
};

// A GTK 3 text field: zenity's entry dialog. GTK selects the entry's text when it gets the focus.
// On a desktop GTK joins the accessibility bus whenever it is there; the suite's session keeps
// it off unless asked.
class GtkEntry : public Application
{
public:
    explicit GtkEntry(desktop::ForeignApp::Bridge bridge = desktop::ForeignApp::Bridge::Off)
        : m_bridge(bridge)
    {
    }
    bool start(const QString &text) override
    {
        const unsigned long primary = desktop::selectionOwner("PRIMARY");
        m_app = std::make_unique<desktop::ForeignApp>(
            "zenity", QStringList{"--entry", "--title=capture", "--text=Words", "--entry-text=" + text}, m_bridge);
        // Selected text in GTK claims PRIMARY: that is the sign the entry is ready.
        return m_app->waitForWindow("Zenity") && m_app->waitForFocus()
            && desktop::waitForOwnerChange("PRIMARY", primary);
    }
    bool selectNothing() override
    {
        keyboard::chord({}, "End");
        return true;
    }
    QByteArray received() override
    {
        keyboard::chord({}, "Return");
        return m_app->finishedOutput().trimmed();
    }

private:
    desktop::ForeignApp::Bridge m_bridge;
};

// xterm, whose program records what it reads. Its text is selected with the mouse. Named
// otherwise, it stands for a terminal we do not know (mlterm), where Ctrl+C ends the job. PuTTY's
// pterm selects the same way, and takes the same options.
class XTerm : public Application
{
public:
    explicit XTerm(ClipboardOwner &owner, QString className = "XTerm", QString instance = "xterm")
        : m_owner(owner)
        , m_className(std::move(className))
        , m_instance(std::move(instance))
    {
    }
    static std::unique_ptr<XTerm> pterm(ClipboardOwner &owner)
    {
        auto terminal = std::make_unique<XTerm>(owner, "Pterm", "pterm");
        terminal->m_program = "pterm";
        return terminal;
    }
    bool start(const QString &text) override
    {
        m_received = m_dir.filePath("received");
        QStringList arguments{"-geometry", "60x6+40+40", "-e", QCoreApplication::applicationFilePath(),
                              "--terminal-program", m_received, text};
        if (m_program == "xterm")
            arguments = QStringList{"-class", m_className, "-name", m_instance} + arguments;
        m_app = std::make_unique<desktop::ForeignApp>(m_program, arguments);
        // The program has written its line once the file is there; the terminal shows it a little
        // later. The first cells are left out of the look: the cursor alone is drawn there.
        if (!m_app->waitForWindow(m_className) || !m_app->waitForFocus()
            || !testing::waitUntil([&] { return QFile::exists(m_received); }, 10000)
            || !testing::waitUntil([&] { return desktop::hasDrawing(m_app->window(), 24, 0, 176, 16); }, 10000))
            return false;
        // A triple click selects the first line, and the terminal takes PRIMARY.
        return selectLine(text);
    }
    bool selectNothing() override
    {
        // What was selected last, elsewhere, stays in PRIMARY: a stale selection.
        return m_owner.tell("primary stale text selected in another window");
    }
    QString selection(const QString &text) const override { return text + '\n'; } // a line, selected whole
    QByteArray untouched(const QString &) const override { return {}; }
    QByteArray received() override
    {
        QFile file(m_received);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
    }
    // Selects the line with a triple click, and waits until the terminal holds it in PRIMARY as a
    // selection newer than the last one: what the user then sees highlighted. xterm counts
    // clicks as one multiple click only while each comes within 250 ms of the last as the server
    // handles them; on a loaded machine the three may be a click and a double click, which
    // highlights the word under the pointer instead. The user would see that and click again, and
    // so does this, a few times at most; each miss says what PRIMARY held.
    bool selectLine(const QString &text)
    {
        const QByteArray line = selection(text).toUtf8();
        for (int attempt = 1; attempt <= 3; ++attempt) {
            const unsigned long before = desktop::selectionTime("PRIMARY");
            QTest::qWait(400); // after xterm's multiple-click time: these clicks start a multiple click of their own
            if (!desktop::click(m_app->window(), 30, 8, 3))
                return false;
            // The terminal answers once it has handled the clicks that came before the question.
            if (!testing::waitUntil([&] { return desktop::selectionTime("PRIMARY") != before; }, 5000)) {
                qInfo("xterm took triple click %d for single clicks: no new selection", attempt);
                continue;
            }
            const QByteArray held = desktop::selectionTargets("primary").value("UTF8_STRING");
            if (held == line)
                return true;
            qInfo("xterm took triple click %d for fewer clicks: PRIMARY holds \"%s\"", attempt, held.constData());
        }
        return false;
    }

private:
    ClipboardOwner &m_owner;
    QString m_program = "xterm";
    QString m_className;
    QString m_instance;
    QTemporaryDir m_dir;
    QString m_received;
};

// gvim with a file's text, its line selected in Visual mode, which takes PRIMARY.
class GVim : public Application
{
public:
    bool start(const QString &text) override
    {
        QFile file(m_dir.filePath("text"));
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8() + '\n') != text.toUtf8().size() + 1)
            return false;
        file.close();
        m_app = std::make_unique<desktop::ForeignApp>(
            "gvim", QStringList{"-f", "-u", "NONE", "-U", "NONE", "--noplugin", "-geometry", "60x6+40+40", file.fileName()});
        if (!m_app->waitForWindow("Gvim") || !m_app->waitForFocus())
            return false;
        // Visual mode once the window shows the text; the line to its end.
        QTest::qWait(300);
        const unsigned long primary = desktop::selectionOwner("PRIMARY");
        keyboard::chord({}, "v");
        keyboard::chord({}, "End");
        return desktop::waitForOwnerChange("PRIMARY", primary);
    }
    bool selectNothing() override
    {
        keyboard::chord({}, "Escape");
        return true;
    }
    QByteArray received() override { return {}; }
    QByteArray untouched(const QString &) const override { return {}; }

private:
    QTemporaryDir m_dir;
};

// A Qt text editor, its line selected from the keyboard (Shift+Home), as a screen reader's user
// selects. The selection that follows the mouse has moved on since: to what the user selected in
// another window, while the editor still shows its own selection.
class QtEditor : public Application
{
public:
    explicit QtEditor(ClipboardOwner &owner)
        : m_owner(owner)
    {
    }
    bool start(const QString &text) override
    {
        QFile file(m_dir.filePath("text"));
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) != text.toUtf8().size())
            return false;
        file.close();
        m_app = std::make_unique<desktop::ForeignApp>(QCoreApplication::applicationFilePath(),
                                                      QStringList{"--qt-editor", file.fileName()});
        if (!m_app->waitForWindow("QtEditor") || !m_app->waitForFocus())
            return false;
        keyboard::chord({"Control_L"}, "End");
        keyboard::chord({"Shift_L"}, "Home");
        QTest::qWait(200);
        return m_owner.tell("primary selected in another window");
    }
    bool selectNothing() override
    {
        keyboard::chord({}, "End");
        return true;
    }
    QByteArray received() override { return {}; }
    QByteArray untouched(const QString &) const override { return {}; }

private:
    ClipboardOwner &m_owner;
    QTemporaryDir m_dir;
};

// A Tk text widget (wish), its text selected from the keyboard. Tk is on no accessibility bus, and does not know
// when it took the selection: it tells the time of its selection as "current time".
class TkText : public Application
{
public:
    bool start(const QString &text) override
    {
        QFile textFile(m_dir.filePath("text"));
        QFile script(m_dir.filePath("capture.tcl"));
        if (!textFile.open(QIODevice::WriteOnly) || textFile.write(text.toUtf8()) != text.toUtf8().size()
            || !script.open(QIODevice::WriteOnly))
            return false;
        textFile.close();
        script.write("encoding system utf-8\n"
                     "text .t -width 50 -height 4\n"
                     "set f [open [lindex $argv 0]]\n"
                     "fconfigure $f -encoding utf-8\n"
                     ".t insert end [read -nonewline $f]\n"
                     "close $f\n"
                     "pack .t\n"
                     "update\n"
                     "focus -force .t\n"
                     "update\n"
                     "puts ready\n"
                     "flush stdout\n");
        script.close();
        const unsigned long primary = desktop::selectionOwner("PRIMARY");
        // Tk takes its own options after the script's name.
        m_app = std::make_unique<desktop::ForeignApp>(
            "wish", QStringList{script.fileName(), "-name", "tkcapture", "--", textFile.fileName()});
        // The window manager gives the window the focus as it maps it, before Tk gives it to the
        // text: a key typed in between goes nowhere. Tk says when its text has it.
        if (!m_app->waitForWindow("Tkcapture") || !m_app->waitForFocus()
            || !testing::waitUntil([&] { return m_app->process().canReadLine(); }, 10000)
            || m_app->process().readLine().trimmed() != "ready")
            return false;
        // Selected as a user does (Tk's select-all key), Tk takes the selection that follows the mouse.
        keyboard::chord({"Control_L"}, "slash");
        return desktop::waitForOwnerChange("PRIMARY", primary);
    }
    bool selectNothing() override
    {
        keyboard::chord({}, "End");
        return true;
    }
    QString selection(const QString &text) const override { return text + '\n'; } // select-all takes the last line end
    QByteArray received() override { return {}; }
    QByteArray untouched(const QString &) const override { return {}; }

private:
    QTemporaryDir m_dir;
};

// A Tk entry that shows a password as its mask (entry -show *), all of it selected. Tk copies the
// mask on the copy key and puts it in the selection that follows the mouse.
class TkPasswordEntry : public Application
{
public:
    bool start(const QString &text) override
    {
        QFile script(m_dir.filePath("password.tcl"));
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write("entry .e -show * -width 30\n"
                     ".e insert 0 [lindex $argv 0]\n"
                     "pack .e\n"
                     "update\n"
                     "focus -force .e\n"
                     ".e selection range 0 end\n");
        script.close();
        const unsigned long primary = desktop::selectionOwner("PRIMARY");
        m_app = std::make_unique<desktop::ForeignApp>("wish", QStringList{script.fileName(), "-name", "tkpassword", "--", text});
        return m_app->waitForWindow("Tkpassword") && m_app->waitForFocus()
            && desktop::waitForOwnerChange("PRIMARY", primary);
    }
    bool selectNothing() override { return true; }
    QString selection(const QString &text) const override { return QString(text.size(), QChar('*')); }
    QByteArray received() override { return {}; }
    QByteArray untouched(const QString &) const override { return {}; }

private:
    QTemporaryDir m_dir;
};

// The stand-in page above, in a process of its own.
class AccessiblePage
{
public:
    explicit AccessiblePage(int caret, bool untold = false, const QStringList &options = {})
        : m_app(QCoreApplication::applicationFilePath(),
                QStringList{"--accessible-page", QString::number(caret)} + (untold ? QStringList{"untold"} : QStringList{})
                    + options)
    {
    }
    unsigned long window() const { return m_app.window(); }
    bool start() { return m_app.waitForWindow("StandInPage") && m_app.waitForFocus(); }
    // A step, answered as it should be.
    bool step(const QByteArray &line)
    {
        QProcess &process = m_app.process();
        process.write(line + '\n');
        const QByteArray expected = line.startsWith("focus ") ? "heard" : line == "pid elsewhere" ? "changed" : "owned";
        if (!testing::waitUntil([&] { return process.canReadLine(); }, 10000))
            return false;
        const QByteArray got = process.readLine().trimmed();
        if (got != expected)
            qWarning("\"%s\" was answered \"%s\"", line.constData(), got.constData());
        return got == expected;
    }

private:
    desktop::ForeignApp m_app;
};

struct Capture {
    QString text;
    qint64 elapsedMs = 0;
};

} // namespace

class X11CaptureTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void selectedText_data() { applications(); }
    void selectedText();
    void nothingSelected_data() { applications(); }
    void nothingSelected();
    void applicationPaused_data() { applications(); }
    void applicationPaused();
    void modifiersHeldForASecondPress_data() { applications(); }
    void modifiersHeldForASecondPress();
    void modifiersHeldOnTheKeyboard();
    void clipboardOwnerNotAnswering_data() { applications(); }
    void clipboardOwnerNotAnswering();
    void multiLineGtkText();
    void terminalHighlightClickedAway();
    void terminalSelectionOlderThanTheStart();
    void focusMovedDuringASlowSnapshot();
    void clipboardOwnerGoneDuringTheSnapshot();
    void clipboardOutlivesQuitting_data();
    void clipboardOutlivesQuitting();
    void copyInTheMomentOfQuittingStays();
    void departedPastersAreForgotten();
    void largeSelection_data();
    void largeSelection();
    void largePasteIntoSeveralWindows_data();
    void largePasteIntoSeveralWindows();
    void screenReaderTakesItsModifierKey_data();
    void screenReaderTakesItsModifierKey();
    void flagLeftOnWithoutAReader_data();
    void flagLeftOnWithoutAReader();
    void aSelectionClearedFromTheKeyboard_data();
    void aSelectionClearedFromTheKeyboard();
    void anotherWindowOfTheSameProgram_data();
    void anotherWindowOfTheSameProgram();
    void selectionThatFollowsTheMouseOnly_data();
    void selectionThatFollowsTheMouseOnly();
    void whatAPageTellsAReader_data();
    void whatAPageTellsAReader();
    void gtkPasswordFieldWithAReader();
    void untoldSelectionClickedAway();
    void aMaskOnEveryRoad_data();
    void aMaskOnEveryRoad();

private:
    // The desktop layers and the capture shortcut, as the application starts them.
    // A new world; `adjust` changes its intervals before its desktop services are made (they
    // take them when they are made).
    void startWorld(const std::function<void(Intervals &)> &adjust = {});
    void applications();
    std::unique_ptr<Application> application();
    // Registers Super+Shift+K to capture; each capture lands in m_captures with its time
    // since the last press().
    void registerCaptureShortcut();
    void pressShortcutKey();
    bool waitForCaptures(int count);
    // The whole shortcut pressed and let go again once capture number `count` is in, or at once
    // as a user lets go.
    bool pressShortcut(int count, bool letGoAtOnce = false);

    std::unique_ptr<desktop::WindowManager> m_windowManager;
    std::unique_ptr<ClipboardOwner> m_owner;
    std::unique_ptr<testing::TestEnvironment> m_world;
    QHash<QString, QByteArray> m_clipboardBefore;
    QList<Capture> m_captures;
    int m_presses = 0; // the shortcut's presses handled so far
    QElapsedTimer m_sincePress;
};

void X11CaptureTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_windowManager = std::make_unique<desktop::WindowManager>();
    QVERIFY2(m_windowManager->running(), "openbox did not start");
    m_owner = std::make_unique<ClipboardOwner>();
}

void X11CaptureTest::cleanupTestCase()
{
    m_owner.reset();
    m_windowManager.reset();
}

void X11CaptureTest::init()
{
    startWorld();
    m_captures.clear();
    m_presses = 0;
    QVERIFY(m_owner->tell("clipboard"));
    m_clipboardBefore = desktop::selectionTargets();
    QVERIFY(!m_clipboardBefore.isEmpty());
}

void X11CaptureTest::startWorld(const std::function<void(Intervals &)> &adjust)
{
    m_world.reset();
    m_world = std::make_unique<testing::TestEnvironment>(false, testing::Desktop::X11);
    if (adjust)
        adjust(m_world->env().intervals);
    registerCaptureShortcut();
}

void X11CaptureTest::cleanup()
{
    m_world.reset();
}

void X11CaptureTest::applications()
{
    QTest::addColumn<QString>("application");
    QTest::newRow("GTK 3 entry") << "gtk";
    QTest::newRow("xterm") << "xterm";
}

std::unique_ptr<Application> X11CaptureTest::application()
{
    QFETCH(QString, application);
    if (application == "gtk")
        return std::make_unique<GtkEntry>();
    if (application == "unknown terminal")
        return std::make_unique<XTerm>(*m_owner, "Mlterm", "mlterm");
    if (application == "pterm")
        return XTerm::pterm(*m_owner);
    if (application == "gvim")
        return std::make_unique<GVim>();
    if (application == "qt")
        return std::make_unique<QtEditor>(*m_owner);
    if (application == "tk")
        return std::make_unique<TkText>();
    return std::make_unique<XTerm>(*m_owner);
}

void X11CaptureTest::registerCaptureShortcut()
{
    const auto registration = m_world->desktop().hotkeys()->registerShortcut({"capture", 40, cmd | shift, "⌘+⇧+K"}, [this] {
        ++m_presses;
        [](X11CaptureTest *self) -> QCoro::Task<> {
            const QString text = co_await self->m_world->desktop().selection()->currentSelection();
            self->m_captures.append({text, self->m_sincePress.elapsed()});
        }(this);
    });
    QCOMPARE(registration, HotkeyManager::Registration::HotKey);
}

void X11CaptureTest::pressShortcutKey()
{
    m_sincePress.start();
    keyboard::press("k");
}

bool X11CaptureTest::waitForCaptures(int count)
{
    // And until the user's clipboard is back, which follows the copy's hand-over a moment later.
    return testing::waitUntil([&] { return m_captures.size() >= count && !m_world->desktop().selection()->isCapturing(); }, 10000);
}

bool X11CaptureTest::pressShortcut(int count, bool letGoAtOnce)
{
    keyboard::press("Super_L");
    keyboard::press("Shift_L");
    pressShortcutKey();
    if (letGoAtOnce) {
        keyboard::release("k");
        keyboard::release("Shift_L");
        keyboard::release("Super_L");
        return waitForCaptures(count);
    }
    const bool captured = waitForCaptures(count);
    keyboard::release("k");
    keyboard::release("Shift_L");
    keyboard::release("Super_L");
    return captured;
}

void X11CaptureTest::selectedText()
{
    const QString text = "words the user selected";
    auto app = application();
    QVERIFY(app->start(text));
    QVERIFY(pressShortcut(1));
    QCOMPARE(m_captures.at(0).text, app->selection(text));
    qInfo("key press to captured text: %lld ms", m_captures.at(0).elapsedMs);
    QVERIFY(m_captures.at(0).elapsedMs < 500);
    QCOMPARE(desktop::selectionTargets(), m_clipboardBefore);
    QCOMPARE(app->received(), app->untouched(text));
}

void X11CaptureTest::nothingSelected()
{
    const QString text = "words nobody selected";
    auto app = application();
    QVERIFY(app->start(text));
    QVERIFY(app->selectNothing());
    QVERIFY(pressShortcut(1));
    QCOMPARE(m_captures.at(0).text, QString());
    qInfo("key press to no selection: %lld ms", m_captures.at(0).elapsedMs);
    QCOMPARE(desktop::selectionTargets(), m_clipboardBefore);
    QCOMPARE(app->received(), app->untouched(text));
}

void X11CaptureTest::applicationPaused()
{
    const QString text = "words in a busy application";
    auto app = application();
    QVERIFY(app->start(text));
    // The application stops for half a second around the key press, as a busy one does.
    app->app().pause();
    bool resumed = false;
    // The timer goes with this function: a check that fails before it fires must not leave it
    // to resume an application that is gone.
    QTimer resumeLater;
    resumeLater.setSingleShot(true);
    QObject::connect(&resumeLater, &QTimer::timeout, [&] {
        app->app().resume();
        resumed = true;
    });
    resumeLater.start(500);
    QVERIFY(pressShortcut(1));
    QVERIFY(resumed);
    QCOMPARE(m_captures.at(0).text, app->selection(text));
    qInfo("key press to captured text: %lld ms", m_captures.at(0).elapsedMs);
    QVERIFY(m_captures.at(0).elapsedMs >= 450);
    QCOMPARE(desktop::selectionTargets(), m_clipboardBefore);
    QCOMPARE(app->received(), app->untouched(text));
}

void X11CaptureTest::modifiersHeldForASecondPress()
{
    const QString text = "words captured twice";
    auto app = application();
    QVERIFY(app->start(text));
    keyboard::press("Super_L");
    keyboard::press("Shift_L");
    pressShortcutKey();
    QVERIFY(waitForCaptures(1));
    keyboard::release("k");
    // The user still holds Super+Shift and taps K again: a second run, and no "K" typed.
    QCOMPARE(desktop::selectionTargets(), m_clipboardBefore);
    pressShortcutKey();
    QVERIFY(waitForCaptures(2));
    keyboard::release("k");
    keyboard::release("Shift_L");
    keyboard::release("Super_L");
    QCOMPARE(m_captures.at(0).text, app->selection(text));
    QCOMPARE(m_captures.at(1).text, app->selection(text));
    qInfo("second press to captured text: %lld ms", m_captures.at(1).elapsedMs);
    QCOMPARE(desktop::selectionTargets(), m_clipboardBefore);
    QCOMPARE(app->received(), app->untouched(text));
}

void X11CaptureTest::modifiersHeldOnTheKeyboard()
{
    // The user's own keyboard, not XTest: the keystroke presses their modifiers again on the
    // XTest device, and that device must let go of them when the user does.
    const QString text = "words from a real keyboard";
    // Whatever happens here, later tests get an XTest device without keys down.
    const auto letGo = qScopeGuard([] {
        keyboard::release("Shift_L");
        keyboard::release("Super_L");
    });
    GtkEntry app;
    QVERIFY(app.start(text));
    keyboard::pressOnKeyboard("Super_L");
    keyboard::pressOnKeyboard("Shift_L");
    m_sincePress.start();
    keyboard::pressOnKeyboard("k");
    QVERIFY(waitForCaptures(1));
    keyboard::releaseOnKeyboard("k");
    // Still holding Super+Shift, the user taps K again: a second run, and no "K" typed.
    m_sincePress.start();
    keyboard::pressOnKeyboard("k");
    QVERIFY(waitForCaptures(2));
    keyboard::releaseOnKeyboard("k");
    // The key releases of the whole desktop are watched only while the poster has keys lent:
    // otherwise every key anyone lets go of would wake us.
    auto *releaseWatch = m_world->env().platform.keyPoster->findChild<platform::X11RawInput *>();
    QVERIFY(releaseWatch);
    QVERIFY(releaseWatch->isRunning());
    keyboard::releaseOnKeyboard("Shift_L");
    keyboard::releaseOnKeyboard("Super_L");
    QCOMPARE(m_captures.at(0).text, text);
    QCOMPARE(m_captures.at(1).text, text);
    QCOMPARE(desktop::selectionTargets(), m_clipboardBefore);

    // Synthetic input after that (xdotool, an on-screen keyboard) has no modifier down that it
    // did not press itself: Shift+A types "A".
    QVERIFY2(testing::waitUntil([] { return !keyboard::xtestHoldsKeys(); }, 5000), "keys stay down on the XTest device");
    QVERIFY2(testing::waitUntil([&] { return !releaseWatch->isRunning(); }, 5000),
             "key releases are still watched with nothing lent");
    QVERIFY(app.selectNothing());
    keyboard::chord({"Shift_L"}, "a");
    QCOMPARE(app.received(), (text + "A").toUtf8());
}

void X11CaptureTest::clipboardOwnerNotAnswering()
{
    const QString text = "words under a hung clipboard";
    auto app = application();
    QVERIFY(app->start(text));
    m_owner->pause();
    auto resume = qScopeGuard([&] { m_owner->resume(); });
    QVERIFY(pressShortcut(1));
    const qint64 elapsed = m_captures.at(0).elapsedMs;
    qInfo("key press to result: %lld ms", elapsed);
    QVERIFY(elapsed < Intervals{}.selectionSnapshotDeadline.count() + 500);
    // A terminal without a copy key is read from PRIMARY and needs no clipboard; everywhere
    // else nothing is sent, so nothing can land on a clipboard that could not be put back.
    const bool terminal = QTest::currentDataTag() == QLatin1String("xterm");
    QCOMPARE(m_captures.at(0).text, terminal ? app->selection(text) : QString());
    m_owner->resume();
    QCOMPARE(desktop::selectionTargets(), m_clipboardBefore);

    // The owner answers again, late answers to what was given up included: every later
    // capture reads its own answers, and the clipboard comes back in every format.
    for (int i = 1; i <= 3; ++i) {
        QVERIFY(pressShortcut(i + 1));
        QCOMPARE(m_captures.at(i).text, app->selection(text));
        QCOMPARE(desktop::selectionTargets(), m_clipboardBefore);
    }
    QCOMPARE(app->received(), app->untouched(text));
}

void X11CaptureTest::multiLineGtkText()
{
    QTemporaryDir dir;
    QFile file(dir.filePath("text"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("first line\nsecond line\nthird line");
    file.close();
    desktop::ForeignApp editor("zenity", {"--text-info", "--editable", "--title=editor", "--width=500",
                                          "--height=300", "--filename=" + file.fileName()});
    QVERIFY(editor.waitForWindow("Zenity"));
    QVERIFY(editor.waitForFocus());
    // The user selects all of it and copies it: GTK's text/plain forms have "\r\n" line ends.
    // zenity loads the file after its window shows: select and copy until a copy is made.
    QVERIFY(desktop::click(editor.window(), 60, 40));
    const unsigned long owner = desktop::selectionOwner("CLIPBOARD");
    QVERIFY(testing::waitUntil([&] {
        keyboard::chord({"Control_L"}, "a");
        keyboard::chord({"Control_L"}, "c");
        return desktop::waitForOwnerChange("CLIPBOARD", owner, 200);
    }, 15000));
    const auto gtkClipboard = desktop::selectionTargets();
    QVERIFY2(gtkClipboard.value("text/plain;charset=utf-8").contains("\r\n"), gtkClipboard.keys().join(' ').toUtf8());

    // The capture copies the same text again: its line ends are "\n", and the user's copy
    // comes back with each form's own line ends.
    QVERIFY(pressShortcut(1));
    QVERIFY2(m_captures.at(0).text == QStringLiteral("first line\nsecond line\nthird line"),
             qPrintable(QStringLiteral("captured \"%1\" after %2 ms; %3 capture(s); clipboard now: %4")
                            .arg(m_captures.at(0).text)
                            .arg(m_captures.at(0).elapsedMs)
                            .arg(m_captures.size())
                            .arg(desktop::selectionTargets().keys().join(' '))));
    QCOMPARE(desktop::selectionTargets(), gtkClipboard);
}

void X11CaptureTest::largeSelection_data()
{
    QTest::addColumn<QString>("editor");
    QTest::newRow("GTK 3 text view") << "gtk";
    QTest::newRow("Qt plain text editor") << "qt";
}

// A selection of 1 MB takes its owner a while to hand over, in chunks: the capture waits as
// long as chunks keep coming, with the desktop's own read deadlines. (Copying a megabyte takes
// GTK longer than a busy application's copy deadline on a loaded machine: that wait is not
// what this is about.)
void X11CaptureTest::largeSelection()
{
    QFETCH(QString, editor);
    // The Qt editor is this program. Qt hands the megabyte over in one piece, silent while it
    // converts: under load that took it 0.2-0.7 s in the normal build, but 0.5-2.4 s in the
    // sanitizer build, past the 2 s the desktop allows an owner at work, and more than 6 s once
    // with the instrumented suite filling eight cores. The normal build checks the desktop's
    // deadlines; the instrumented editor gets five times them.
    const bool slowOwner = kInstrumented && editor == "qt";
    startWorld([slowOwner](Intervals &intervals) {
        intervals.selectionCopyDeadline = std::chrono::seconds(5);
        if (slowOwner)
            intervals.selectionSnapshotDeadline = 5 * platform::X11SelectionReader::workingSilence;
    });
    const QString text = largeText();
    QTemporaryDir dir;
    QFile file(dir.filePath("text"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    std::unique_ptr<desktop::ForeignApp> app;
    if (editor == "gtk") {
        app = std::make_unique<desktop::ForeignApp>(
            "zenity", QStringList{"--text-info", "--editable", "--title=editor", "--width=500", "--height=300",
                                  "--filename=" + file.fileName()});
        QVERIFY(app->waitForWindow("Zenity"));
    } else {
        app = std::make_unique<desktop::ForeignApp>(QCoreApplication::applicationFilePath(),
                                                    QStringList{"--qt-editor", file.fileName()});
        QVERIFY(app->waitForWindow("QtEditor"));
    }
    QVERIFY(app->waitForFocus());
    // zenity loads the file piece by piece after its window shows: select all of it until
    // the selection is the whole text.
    if (editor == "gtk")
        QVERIFY(desktop::click(app->window(), 60, 40));
    QVERIFY(testing::waitUntil([&] {
        keyboard::chord({"Control_L"}, "a");
        QTest::qWait(100);
        return desktop::selectionTargets("primary").value("UTF8_STRING").size() == text.toUtf8().size();
    }, 30000));

    QVERIFY(pressShortcut(1));
    qInfo("key press to 1 MB captured: %lld ms", m_captures.at(0).elapsedMs);
    QVERIFY2(m_captures.at(0).text == text, qPrintable(QStringLiteral("captured %1 of %2 characters after %3 ms")
                                                           .arg(m_captures.at(0).text.size())
                                                           .arg(text.size())
                                                           .arg(m_captures.at(0).elapsedMs)));
    QCOMPARE(desktop::selectionTargets(), m_clipboardBefore);
}

void X11CaptureTest::terminalHighlightClickedAway()
{
    const QString text = "a password selected a while ago";
    XTerm app(*m_owner);
    QVERIFY(app.start(text));
    // A click takes the highlight away; xterm still owns PRIMARY and would hand over the line.
    // Clicks within xterm's double-click time of each other would count as one multiple click.
    const auto afterMultiClickTime = [] { QTest::qWait(400); };
    const unsigned long owner = desktop::selectionOwner("PRIMARY");
    afterMultiClickTime();
    QVERIFY(desktop::click(app.app().window(), 200, 60));
    QCOMPARE(desktop::selectionOwner("PRIMARY"), owner);
    QVERIFY(pressShortcut(1));
    QCOMPARE(m_captures.at(0).text, QString());

    // Selected again, it is the selection again. The shortcut comes once xterm holds the line
    // anew, as it comes after the user saw the line highlighted.
    QVERIFY2(app.selectLine(text), "xterm did not hold the line in PRIMARY after 3 triple clicks");
    QVERIFY(pressShortcut(2));
    QVERIFY2(m_captures.at(1).text == app.selection(text),
             qPrintable(QStringLiteral("captured \"%1\" after %2 ms").arg(m_captures.at(1).text).arg(m_captures.at(1).elapsedMs)));
    QCOMPARE(app.received(), QByteArray());
}

void X11CaptureTest::clipboardOutlivesQuitting_data()
{
    using Behaviour = desktop::ClipboardManager::Behaviour;
    QTest::addColumn<std::optional<Behaviour>>("manager");
    // What the application says became of the clipboard.
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<qint64>("withinMs");
    QTest::newRow("clipboard manager") << std::optional(Behaviour::Saves) << "the clipboard manager took the clipboard"
                                       << true << qint64(1000);
    // Quitting does not wait for ever.
    QTest::newRow("clipboard manager that hangs") << std::optional(Behaviour::Silent)
                                                  << "the clipboard manager did not answer" << false << qint64(4000);
    QTest::newRow("no clipboard manager") << std::optional<Behaviour>() << "no clipboard manager runs" << false
                                          << qint64(1000);
    // Copies that are made are not waited for.
    QTest::newRow("clipboard manager that copies without answering")
        << std::optional(Behaviour::CopiesWithoutAnswering) << "the clipboard manager copied every format" << true
        << qint64(1500);
    QTest::newRow("clipboard manager that copies every change")
        << std::optional(Behaviour::CopiesOnChange) << "the clipboard manager copied every format" << true << qint64(1500);
}

void X11CaptureTest::clipboardOutlivesQuitting()
{
    using Behaviour = desktop::ClipboardManager::Behaviour;
    QFETCH(std::optional<Behaviour>, manager);
    QFETCH(QString, said);
    QFETCH(bool, kept);
    QFETCH(qint64, withinMs);
    std::unique_ptr<desktop::ClipboardManager> running;
    if (manager) {
        running = std::make_unique<desktop::ClipboardManager>(*manager);
        QVERIFY(running->running());
    }
    // After a capture the user's clipboard is held by us.
    GtkEntry app;
    QVERIFY(app.start("words captured before quitting"));
    QVERIFY(pressShortcut(1));
    QCOMPARE(desktop::selectionTargets(), m_clipboardBefore);
    if (manager == Behaviour::CopiesOnChange) {
        const unsigned long ours = desktop::selectionOwner("CLIPBOARD");
        QVERIFY(testing::waitUntil([&] { return running->copiedFrom() == ours; }));
    }

    // Quitting: the desktop layers go.
    QElapsedTimer quitting;
    qint64 quitMs = 0;
    QStringList lines;
    {
        testing::MessageCapture messages;
        quitting.start();
        m_world.reset();
        quitMs = quitting.elapsed();
        lines = messages.lines().filter(QStringLiteral("X11Pasteboard"));
    }
    qInfo("quitting took %lld ms: %s", quitMs, qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(quitMs < withinMs, qPrintable(QString::number(quitMs)));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.constFirst().contains(said), qPrintable(lines.constFirst()));
    if (manager && *manager != Behaviour::CopiesOnChange)
        QCOMPARE(running->requests(), 1);
    if (kept) {
        QVERIFY(testing::waitUntil([&] { return desktop::selectionTargets() == m_clipboardBefore; }, 3000));
    }
}

namespace {
// Another application that copies, with the time of the user's key press that asked for it;
// it gives nothing when asked for its clipboard's contents.
class Copier
{
public:
    Copier()
        : m_x(XCB_EVENT_MASK_PROPERTY_CHANGE)
    {
    }
    ~Copier()
    {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    xcb_window_t window() const { return m_x.window(); }
    // The server's time now: that of a key press the user makes.
    std::uint32_t now()
    {
        xcb_change_property(m_x.connection(), XCB_PROP_MODE_APPEND, m_x.window(), XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                            nullptr);
        xcb_flush(m_x.connection());
        while (xcb_generic_event_t *event = xcb_wait_for_event(m_x.connection())) {
            const bool notify = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            const std::uint32_t time = notify ? reinterpret_cast<xcb_property_notify_event_t *>(event)->time : 0;
            std::free(event);
            if (notify)
                return time;
        }
        return XCB_CURRENT_TIME;
    }
    void copy(std::uint32_t time)
    {
        const xcb_atom_t clipboard = m_x.atom("CLIPBOARD");
        m_x.own(clipboard, time);
        // Once it answers, the server has made the copy.
        m_x.ownerOf(clipboard);
        m_copied = true;
        m_thread = std::thread([this] {
            while (!m_stopping) {
                while (xcb_generic_event_t *event = xcb_poll_for_event(m_x.connection())) {
                    if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST)
                        m_x.answer(reinterpret_cast<xcb_selection_request_event_t *>(event), XCB_NONE);
                    std::free(event);
                }
                m_x.waitForInput(20);
            }
        });
    }
    bool copied() const { return m_copied; }

private:
    desktop::X11TestClient m_x;
    std::atomic<bool> m_stopping = false;
    bool m_copied = false;
    std::thread m_thread;
};

// A client that asks the clipboard's owner for its list of formats, from a connection of its
// own, and goes when it is destroyed.
class Paster
{
public:
    bool paste()
    {
        if (!m_x.connected())
            return false;
        xcb_convert_selection(m_x.connection(), m_x.window(), m_x.atom("CLIPBOARD"), m_x.atom("TARGETS"),
                              m_x.atom("PASTED"), XCB_CURRENT_TIME);
        xcb_flush(m_x.connection());
        while (xcb_generic_event_t *event = xcb_wait_for_event(m_x.connection())) {
            const bool answered = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
            std::free(event);
            if (answered)
                return true;
        }
        return false;
    }

private:
    desktop::X11TestClient m_x;
};

// One read of the clipboard by a client: from which of its windows, which format, into which
// property; at once, or once the first read has taken so many chunks.
struct ClipboardRead {
    int window = 0;
    QByteArray target;
    QByteArray property;
    int afterChunksOfFirst = -1;
};
using ClipboardReads = QList<ClipboardRead>;

// One client that reads the clipboard into several windows of its own over one connection, as
// an editor with several documents open pastes into them, and takes large formats chunk by
// chunk as they come.
class WindowsPaster
{
public:
    explicit WindowsPaster(const ClipboardReads &reads)
        : m_x(XCB_EVENT_MASK_PROPERTY_CHANGE)
    {
        if (!m_x.connected())
            return;
        m_clipboard = m_x.atom("CLIPBOARD");
        m_incr = m_x.atom("INCR");
        QList<xcb_window_t> windows{m_x.window()};
        for (const ClipboardRead &read : reads) {
            while (windows.size() <= read.window)
                windows.append(m_x.openWindow(XCB_EVENT_MASK_PROPERTY_CHANGE));
            Read &added = m_reads.emplace_back();
            added.asked = read;
            added.window = windows.at(read.window);
            added.target = m_x.atom(read.target.constData());
            added.property = m_x.atom(read.property.constData());
        }
    }
    bool connected() const { return m_x.connected(); }
    // Reads until every read is answered in full, at most until `deadline`; false when one is not.
    bool readAll(QDeadlineTimer deadline)
    {
        startDue();
        while (!finished() && !deadline.hasExpired()) {
            m_x.waitForInput(int(deadline.remainingTime()));
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_x.connection())) {
                handle(event);
                std::free(event);
                startDue();
            }
        }
        return finished();
    }
    QByteArray received(qsizetype read) const { return m_reads.at(read).bytes; }
    // Whether a list of formats that arrived for `read` names `format`.
    bool lists(qsizetype read, const char *format) const
    {
        const QByteArray &bytes = m_reads.at(read).bytes;
        const auto *atoms = reinterpret_cast<const xcb_atom_t *>(bytes.constData());
        return std::find(atoms, atoms + bytes.size() / 4, m_x.atom(format)) != atoms + bytes.size() / 4;
    }
    // What each read has got so far.
    QString report() const
    {
        QStringList lines;
        for (const Read &read : m_reads) {
            lines.append(QStringLiteral("window %1 %2: %3 bytes in %4 chunks, %5")
                             .arg(read.asked.window)
                             .arg(QString::fromLatin1(read.asked.target))
                             .arg(read.bytes.size())
                             .arg(read.chunks)
                             .arg(state(read)));
        }
        return lines.join(QLatin1Char('\n'));
    }

private:
    struct Read {
        ClipboardRead asked;
        xcb_window_t window = XCB_NONE;
        xcb_atom_t target = XCB_NONE;
        xcb_atom_t property = XCB_NONE;
        bool sent = false;
        bool incremental = false;
        bool complete = false;
        bool refused = false;
        int chunks = 0;
        QByteArray bytes;
    };

    static QString state(const Read &read)
    {
        if (read.refused)
            return QStringLiteral("refused");
        if (read.complete)
            return QStringLiteral("complete");
        if (read.incremental)
            return QStringLiteral("unfinished");
        return read.sent ? QStringLiteral("unanswered") : QStringLiteral("not asked");
    }
    bool finished() const
    {
        return std::all_of(m_reads.cbegin(), m_reads.cend(), [](const Read &r) { return r.complete || r.refused; });
    }
    void startDue()
    {
        for (Read &read : m_reads) {
            if (read.sent || (read.asked.afterChunksOfFirst >= 0 && m_reads.constFirst().chunks < read.asked.afterChunksOfFirst))
                continue;
            xcb_convert_selection(m_x.connection(), read.window, m_clipboard, read.target, read.property, XCB_CURRENT_TIME);
            read.sent = true;
        }
        xcb_flush(m_x.connection());
    }
    // The property's value, deleted as it is read: for a chunked answer, that asks for the next chunk.
    std::pair<xcb_atom_t, QByteArray> take(const Read &read) const
    {
        auto *reply = xcb_get_property_reply(
            m_x.connection(),
            xcb_get_property(m_x.connection(), 1, read.window, read.property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff),
            nullptr);
        if (!reply)
            return {XCB_NONE, {}};
        std::pair<xcb_atom_t, QByteArray> value{
            reply->type,
            QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply))};
        std::free(reply);
        return value;
    }
    void handle(const xcb_generic_event_t *event)
    {
        if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
            const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(event);
            for (Read &read : m_reads) {
                if (!read.sent || read.incremental || read.complete || read.refused || read.window != notify->requestor
                    || read.target != notify->target)
                    continue;
                if (notify->property == XCB_NONE) {
                    read.refused = true;
                    return;
                }
                auto [type, bytes] = take(read);
                if (type == m_incr) {
                    read.incremental = true; // its deletion asked for the first chunk
                } else {
                    read.bytes = bytes;
                    read.complete = true;
                }
                return;
            }
        } else if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (notify->state != XCB_PROPERTY_NEW_VALUE)
                return;
            for (Read &read : m_reads) {
                if (!read.incremental || read.complete || read.window != notify->window || read.property != notify->atom)
                    continue;
                const QByteArray chunk = take(read).second;
                // An empty chunk ends the transfer.
                if (chunk.isEmpty()) {
                    read.complete = true;
                } else {
                    read.bytes += chunk;
                    ++read.chunks;
                }
                return;
            }
        }
    }

    desktop::X11TestClient m_x;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    QList<Read> m_reads;
};
} // namespace

// At quit the clipboard is taken once more for a manager that copies every change; an
// application that copies in that very moment keeps the clipboard.
void X11CaptureTest::copyInTheMomentOfQuittingStays()
{
    desktop::ClipboardManager manager(desktop::ClipboardManager::Behaviour::CopiesOnChange);
    QVERIFY(manager.running());
    platform::X11SelectionOwner owner("CLIPBOARD");
    QVERIFY(owner.own({{{"UTF8_STRING", "held at quit"}, {"text/html", "<b>held</b> at quit"}}, {}}));
    QVERIFY(testing::waitUntil([&] { return manager.copiedFrom() == owner.window(); }));
    Copier copier;
    const std::uint32_t pressed = copier.now();
    owner.setBeforeRetake([&] { copier.copy(pressed); });
    const auto handOver = owner.handToClipboardManager(std::chrono::milliseconds(2000));
    QVERIFY(copier.copied());
    QCOMPARE(desktop::selectionOwner("CLIPBOARD"), copier.window());
    QCOMPARE(handOver, platform::X11SelectionOwner::HandOver::NothingHeld);
}

// Clients that pasted and went are not remembered for ever; the clipboard manager, which
// stays, still is: its copy is not waited for again at quit.
void X11CaptureTest::departedPastersAreForgotten()
{
    desktop::ClipboardManager manager(desktop::ClipboardManager::Behaviour::CopiesOnChange);
    QVERIFY(manager.running());
    platform::X11SelectionOwner owner("CLIPBOARD");
    QVERIFY(owner.own({{{"UTF8_STRING", "pasted everywhere"}, {"text/html", "<b>pasted</b> everywhere"}}, {}}));
    QVERIFY(testing::waitUntil([&] { return manager.copiedFrom() == owner.window(); }));
    const qsizetype before = owner.clientsRemembered();
    for (int round = 0; round < 3; ++round) {
        // Many at once: X gives a departed client's ids to the next one.
        std::vector<std::unique_ptr<Paster>> pasters;
        for (int i = 0; i < 60; ++i) {
            pasters.push_back(std::make_unique<Paster>());
            QVERIFY(pasters.back()->paste());
        }
        QCOMPARE(owner.clientsRemembered(), before + 60);
    }
    QVERIFY2(testing::waitUntil([&] { return owner.clientsRemembered() == before; }, 2000),
             qPrintable(QString::number(owner.clientsRemembered())));
    QElapsedTimer quitting;
    quitting.start();
    QCOMPARE(owner.handToClipboardManager(std::chrono::milliseconds(2000)), platform::X11SelectionOwner::HandOver::Copied);
    QVERIFY2(quitting.elapsed() < 1500, qPrintable(QString::number(quitting.elapsed())));
}

void X11CaptureTest::largePasteIntoSeveralWindows_data()
{
    QTest::addColumn<ClipboardReads>("reads");
    // Their chunks interleave, and each read's request is the client's latest in turn.
    QTest::newRow("two windows at once") << ClipboardReads{{0, "UTF8_STRING", "PASTED"}, {1, "UTF8_STRING", "PASTED"}};
    // As an editor does to know whether it can paste, while one of its documents takes a paste.
    QTest::newRow("another window asks for the formats mid-transfer")
        << ClipboardReads{{0, "UTF8_STRING", "PASTED"}, {1, "TARGETS", "PASTED", 1}};
    // The shorter transfer ends while the other to the same window still runs.
    QTest::newRow("one window, two formats at once")
        << ClipboardReads{{0, "UTF8_STRING", "PASTED"}, {0, "text/html", "PASTED_HTML"}};
}

// A clipboard too large for one answer goes in chunks, one each time the reader deletes the
// last. An application reading it into several windows at once gets every read whole.
void X11CaptureTest::largePasteIntoSeveralWindows()
{
    QFETCH(ClipboardReads, reads);
    const QByteArray text = largeText().toUtf8();
    // Also more than one chunk, and done before the text.
    const QByteArray html = "<pre>" + text.left(text.size() / 2) + "</pre>";
    const QHash<QByteArray, QByteArray> held{{"UTF8_STRING", text}, {"text/html", html}};
    platform::X11SelectionOwner owner("CLIPBOARD");
    QVERIFY(owner.own({{{"UTF8_STRING", text}, {"text/html", html}}, {}}));
    std::optional<WindowsPaster> paster(std::in_place, reads);
    QVERIFY(paster->connected());
    QElapsedTimer reading;
    reading.start();
    QVERIFY2(paster->readAll(QDeadlineTimer(5000)), qPrintable(paster->report()));
    qInfo("read in %lld ms", reading.elapsed());
    for (qsizetype i = 0; i < reads.size(); ++i) {
        if (reads.at(i).target == "TARGETS")
            QVERIFY2(paster->lists(i, "UTF8_STRING") && paster->lists(i, "text/html"), qPrintable(paster->report()));
        else
            QVERIFY2(paster->received(i) == held.value(reads.at(i).target), qPrintable(paster->report()));
    }
    // Whichever window it asked from last, the client is forgotten once it goes.
    QCOMPARE(owner.clientsRemembered(), 1);
    paster.reset();
    QVERIFY2(testing::waitUntil([&] { return owner.clientsRemembered() == 0; }, 2000),
             qPrintable(QString::number(owner.clientsRemembered())));
}

void X11CaptureTest::terminalSelectionOlderThanTheStart()
{
    const QString text = "a line selected before the application started";
    XTerm app(*m_owner);
    QVERIFY(app.start(text));
    // The highlight is clicked away; xterm still owns PRIMARY and would hand over the line.
    QTest::qWait(400); // after xterm's multiple-click time: a click of its own
    const unsigned long owner = desktop::selectionOwner("PRIMARY");
    QVERIFY(desktop::click(app.app().window(), 200, 60));
    QCOMPARE(desktop::selectionOwner("PRIMARY"), owner);
    // Only now does the application start: it saw neither the selection nor the click.
    startWorld();
    QVERIFY(pressShortcut(1));
    QCOMPARE(m_captures.at(0).text, QString());

    // Selected again after the start, it is the selection.
    QVERIFY2(app.selectLine(text), "xterm did not hold the line in PRIMARY after 3 triple clicks");
    QVERIFY(pressShortcut(2));
    QCOMPARE(m_captures.at(1).text, app.selection(text));
    QCOMPARE(app.received(), QByteArray());
}

void X11CaptureTest::focusMovedDuringASlowSnapshot()
{
    // The user's clipboard takes its time to hand over (a large image, say), and the user
    // moves on to a terminal meanwhile: the keystroke chosen for the GTK entry would reach
    // the terminal's program.
    startWorld([](Intervals &intervals) { intervals.selectionSnapshotDeadline = std::chrono::seconds(10); });
    XTerm terminal(*m_owner);
    QVERIFY(terminal.start("the terminal the user moves on to"));
    const QString text = "words selected before moving on";
    GtkEntry app;
    QVERIFY(app.start(text));
    m_owner->pause();
    auto resume = qScopeGuard([&] { m_owner->resume(); });
    keyboard::press("Super_L");
    keyboard::press("Shift_L");
    pressShortcutKey();
    keyboard::release("k");
    keyboard::release("Shift_L");
    keyboard::release("Super_L");
    QVERIFY(testing::waitUntil([&] { return m_presses == 1; }));
    QVERIFY(testing::xdotool({"windowactivate", "--sync", QString::number(terminal.app().window())}));
    QVERIFY(terminal.app().waitForFocus());
    m_owner->resume();
    QVERIFY(waitForCaptures(1));
    QCOMPARE(m_captures.at(0).text, QString());
    QCOMPARE(desktop::selectionTargets(), m_clipboardBefore);
    // Nothing reached either of them.
    QCOMPARE(terminal.received(), QByteArray());
    QVERIFY(testing::xdotool({"windowactivate", "--sync", QString::number(app.app().window())}));
    QVERIFY(app.app().waitForFocus());
    QCOMPARE(app.received(), text.toUtf8());
}

namespace {
// An owner of the clipboard that lists its formats and then hangs over them (a large image
// being converted), until it goes away as a crashing application does.
class HangingOwner
{
public:
    HangingOwner()
        : m_x(std::in_place)
    {
        const xcb_atom_t clipboard = m_x->atom("CLIPBOARD");
        m_targets = m_x->atom("TARGETS");
        m_offered = {m_targets, m_x->atom("UTF8_STRING"), m_x->atom("image/png")};
        m_x->own(clipboard);
        m_thread = std::thread([this] {
            while (xcb_generic_event_t *event = xcb_wait_for_event(m_x->connection())) {
                if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST)
                    answer(reinterpret_cast<xcb_selection_request_event_t *>(event));
                std::free(event);
            }
        });
    }
    ~HangingOwner() { die(); }
    bool owns() const { return m_x && desktop::selectionOwner("CLIPBOARD") == m_x->window(); }
    // Whether a format's bytes were asked for (and not given).
    bool asked() const { return m_asked; }
    // The connection closes: the server destroys its window and the clipboard has no owner.
    void die()
    {
        if (!m_x)
            return;
        ::shutdown(xcb_get_file_descriptor(m_x->connection()), SHUT_RDWR);
        m_thread.join();
        m_x.reset();
    }

private:
    void answer(const xcb_selection_request_event_t *request)
    {
        if (request->target != m_targets) {
            m_asked = true;
            return;
        }
        xcb_change_property(m_x->connection(), XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                            XCB_ATOM_ATOM, 32, std::uint32_t(m_offered.size()), m_offered.data());
        m_x->answer(request, request->property);
    }

    std::optional<desktop::X11TestClient> m_x;
    xcb_atom_t m_targets = 0;
    std::vector<xcb_atom_t> m_offered;
    std::atomic<bool> m_asked = false;
    std::thread m_thread;
};
} // namespace

void X11CaptureTest::clipboardOwnerGoneDuringTheSnapshot()
{
    const QString text = "words copied after the owner went";
    GtkEntry app;
    QVERIFY(app.start(text));
    HangingOwner owner;
    QVERIFY(testing::waitUntil([&] { return owner.owns(); }));
    keyboard::press("Super_L");
    keyboard::press("Shift_L");
    pressShortcutKey();
    keyboard::release("k");
    keyboard::release("Shift_L");
    keyboard::release("Super_L");
    // The snapshot waits on the owner, which gave its list and now works on the formats.
    QVERIFY(testing::waitUntil([&] { return owner.asked(); }));
    QElapsedTimer sinceGone;
    sinceGone.start();
    owner.die();
    QVERIFY(waitForCaptures(1));
    qInfo("owner gone to captured text: %lld ms", sinceGone.elapsed());
    // Seen at once, not after the 2 s an owner at work may stay silent.
    QVERIFY(sinceGone.elapsed() < 1000);
    QCOMPARE(m_captures.at(0).text, text);
    // Nothing was on the clipboard to put back once its owner had gone.
    QVERIFY(testing::waitUntil([] { return desktop::selectionOwner("CLIPBOARD") == 0; }));
    QCOMPARE(app.received(), text.toUtf8());
}

void X11CaptureTest::screenReaderTakesItsModifierKey_data()
{
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("status");        // the flag the reader sets
    QTest::addColumn<bool>("beforeTheStart");   // started before the application started, or while it runs
    QTest::addColumn<bool>("captured");
    QTest::newRow("GTK 3 entry, reader started while running") << "gtk" << "IsEnabled" << false << true;
    QTest::newRow("GTK 3 entry, screen reader switched on before the start") << "gtk" << "ScreenReaderEnabled" << true
                                                                              << true;
    QTest::newRow("xterm, reader started while running") << "xterm" << "IsEnabled" << false << true;
    // A terminal we do not know is no program known to stay off the bus: its selection that
    // follows the mouse is not taken without the bus's word.
    QTest::newRow("terminal outside the table, reader started while running") << "unknown terminal" << "IsEnabled"
                                                                               << false << false;
    QTest::newRow("terminal outside the table, reader started before") << "unknown terminal" << "IsEnabled" << true
                                                                        << false;
    QTest::newRow("pterm, reader started before") << "pterm" << "IsEnabled" << true << true;
    QTest::newRow("gvim, reader started before") << "gvim" << "IsEnabled" << true << true;
    // Read from the editor as the reader reads it: nothing of it is in the selection that follows
    // the mouse. A Qt application joins the bus when it starts with a reader running.
    QTest::newRow("Qt editor, selected from the keyboard, reader started before") << "qt" << "IsEnabled" << true << true;
    // Not on the bus, and its selection tells no time: its own, in the window in front. Tk lists
    // itself on the root window.
    QTest::newRow("Tk text, reader started before") << "tk" << "IsEnabled" << true << true;
}

// A running screen reader takes its modifier key before any application sees it, whatever else
// is held, and would tell the user of any other keystroke sent. The selection is still captured,
// and nothing is typed into the application, not even into a terminal we do not know.
void X11CaptureTest::screenReaderTakesItsModifierKey()
{
    QFETCH(QString, status);
    QFETCH(bool, beforeTheStart);
    QFETCH(bool, captured);
    const QString text = "words a screen reader user selected";
    std::optional<ReaderStandIn> reader;
    const auto readerStopped = qScopeGuard([] {
        ReaderStandIn::setAccessibilityStatus("ScreenReaderEnabled", false);
        ReaderStandIn::setAccessibilityStatus("IsEnabled", false);
    });
    const auto followed = [this] {
        return testing::waitUntil([this] {
            return m_world->env().platform.screenReader->current() == platform::ScreenReader::Running;
        });
    };
    const auto startReader = [&] {
        reader.emplace(ReaderStandIn::Kind::ScreenReader, ReaderStandIn::SessionFlag::Untouched);
        return reader->running() && ReaderStandIn::setAccessibilityStatus(status, true);
    };
    if (beforeTheStart) {
        QVERIFY(startReader());
        startWorld();
        QVERIFY(followed());
    }
    // GTK is on the bus, where the reader reads it.
    QFETCH(QString, application);
    auto app = application == "gtk" ? std::make_unique<GtkEntry>(desktop::ForeignApp::Bridge::On) : this->application();
    QVERIFY(app->start(text));
    if (!beforeTheStart) {
        QCOMPARE(m_world->env().platform.screenReader->current(), platform::ScreenReader::Absent);
        QVERIFY(startReader());
        QVERIFY(followed());
    }
    // GTK takes the focus off its control while the keys are held; a reader started after the
    // focus moved there did not hear it move. The control is found once the keys are let go.
    QVERIFY(pressShortcut(1, application == "gtk"));
    QCOMPARE(m_captures.at(0).text, captured ? app->selection(text) : QString());
    QCOMPARE(desktop::selectionTargets(), m_clipboardBefore);
    QCOMPARE(app->received(), app->untouched(text));
    // The reader leaves the bus; the flag it set stays.
    reader.reset();
    QVERIFY(testing::waitUntil([this] {
        return m_world->env().platform.screenReader->current() == platform::ScreenReader::Absent;
    }));
}

void X11CaptureTest::flagLeftOnWithoutAReader_data()
{
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("captures");       // whether the selection is captured there
    QTest::addColumn<QByteArray>("typed");     // what a capture types into it, as with the flag off
    QTest::newRow("GTK 3 entry, IsEnabled") << "gtk" << "IsEnabled" << true << QByteArray();
    QTest::newRow("xterm, ScreenReaderEnabled") << "xterm" << "ScreenReaderEnabled" << true << QByteArray();
    // Ctrl+Insert is no copy key there: the terminal sends its code to the program, which ignores
    // it, and nothing is captured. Ctrl+C would have ended the job.
    QTest::newRow("terminal outside the table, IsEnabled") << "unknown terminal" << "IsEnabled" << false
                                                            << QByteArray("\x1b[2;5~");
}

// A reader sets the session's flag as it starts and never clears it, and the desktop keeps it for
// later logins: with no reader running, every window gets what it gets with the flag off.
void X11CaptureTest::flagLeftOnWithoutAReader()
{
    QFETCH(QString, status);
    QFETCH(bool, captures);
    QFETCH(QByteArray, typed);
    const QString text = "words selected after a reader ran once";
    const auto flagCleared = qScopeGuard([&] { ReaderStandIn::setAccessibilityStatus(status, false); });
    QVERIFY(ReaderStandIn::setAccessibilityStatus(status, true));
    startWorld();
    QTest::qWait(300); // the status and what runs are read as the application starts
    auto app = application();
    QVERIFY(app->start(text));
    QVERIFY(pressShortcut(1));
    QCOMPARE(m_captures.at(0).text, captures ? app->selection(text) : QString());
    QCOMPARE(desktop::selectionTargets(), m_clipboardBefore);
    QCOMPARE(app->received(), app->untouched(text) + typed);
}

void X11CaptureTest::aSelectionClearedFromTheKeyboard_data()
{
    QTest::addColumn<bool>("screenReader"); // a reader, or a client that only listens
    QTest::addColumn<bool>("enabled");      // IsEnabled: a reader sets it, a listener alone does not
    QTest::newRow("screen reader running") << true << true;
    // An on-screen keyboard that follows the focus, or an accessibility inspector.
    QTest::newRow("a listener that is no reader") << false << false;
}

// The editor still owns what the user selected with the mouse and then cleared from the
// keyboard: nothing is selected, with a reader or beside a program that only listens.
void X11CaptureTest::aSelectionClearedFromTheKeyboard()
{
    QFETCH(bool, screenReader);
    QFETCH(bool, enabled);
    const auto flagCleared = qScopeGuard([] { ReaderStandIn::setAccessibilityStatus("IsEnabled", false); });
    ReaderStandIn listener(screenReader ? ReaderStandIn::Kind::ScreenReader : ReaderStandIn::Kind::ListenerOnly,
                           ReaderStandIn::SessionFlag::Untouched);
    QVERIFY(listener.running());
    QVERIFY(ReaderStandIn::setAccessibilityStatus("IsEnabled", enabled));
    startWorld();
    const auto runs = [this] { return m_world->env().platform.screenReader->current() == platform::ScreenReader::Running; };
    if (screenReader)
        QVERIFY(testing::waitUntil(runs));
    QtEditor editor(*m_owner);
    const QString text = "words selected and then cleared";
    QVERIFY(editor.start(text));
    // Selected with the mouse, the editor's line is the selection that follows the mouse.
    const unsigned long before = desktop::selectionOwner("PRIMARY");
    QVERIFY(desktop::click(editor.app().window(), 20, 10, 3));
    QVERIFY(desktop::waitForOwnerChange("PRIMARY", before));
    QVERIFY(editor.selectNothing());
    QVERIFY(pressShortcut(1));
    QCOMPARE(m_captures.at(0).text, QString());
    QCOMPARE(desktop::selectionTargets(), m_clipboardBefore);
    QCOMPARE(runs(), screenReader);
}

void X11CaptureTest::anotherWindowOfTheSameProgram_data()
{
    QTest::addColumn<int>("owner");
    QTest::addColumn<bool>("captured");
    QTest::newRow("selected in the window in front") << int(desktop::TwoFrames::Owner::FrameInFront) << true;
    // Selected in a frame the user has since iconified (Emacs owns the selection with the frame
    // it was made in): not what is selected in the window in front.
    QTest::newRow("selected in an iconified window") << int(desktop::TwoFrames::Owner::IconifiedFrame) << false;
}

// While a reader runs, the selection that follows the mouse is the front window's only when that
// window, or a hidden window of its program, owns it: another window of the program does not count.
void X11CaptureTest::anotherWindowOfTheSameProgram()
{
    QFETCH(int, owner);
    QFETCH(bool, captured);
    const auto flagCleared = qScopeGuard([] { ReaderStandIn::setAccessibilityStatus("IsEnabled", false); });
    ReaderStandIn reader(ReaderStandIn::Kind::ScreenReader, ReaderStandIn::SessionFlag::Untouched);
    QVERIFY(reader.running());
    QVERIFY(ReaderStandIn::setAccessibilityStatus("IsEnabled", true));
    startWorld();
    QVERIFY(testing::waitUntil(
        [this] { return m_world->env().platform.screenReader->current() == platform::ScreenReader::Running; }));
    const QString text = "words selected in one frame";
    desktop::TwoFrames frames(desktop::TwoFrames::Owner(owner), text);
    QVERIFY(frames.waitReady());
    QVERIFY(pressShortcut(1));
    QCOMPARE(m_captures.at(0).text, captured ? text : QString());
    QCOMPARE(desktop::selectionTargets(), m_clipboardBefore);
}

void X11CaptureTest::selectionThatFollowsTheMouseOnly_data()
{
    QTest::addColumn<QString>("application");
    QTest::addColumn<bool>("served");
    QTest::newRow("pterm") << "pterm" << true;
    // gvim keeps its Visual selection in PRIMARY after Escape, and takes it again, unchanged and
    // as of that moment, when clicked: a cleared one would be taken. It is not read.
    QTest::newRow("gvim") << "gvim" << false;
}

// Ctrl+Insert copies nothing in pterm or gvim. pterm's selection that follows the mouse is read,
// as xterm's, and a click takes it away.
void X11CaptureTest::selectionThatFollowsTheMouseOnly()
{
    QFETCH(bool, served);
    const QString text = "words selected without a copy key";
    auto app = application();
    QVERIFY(app->start(text));
    QVERIFY(pressShortcut(1));
    QCOMPARE(m_captures.at(0).text, served ? app->selection(text) : QString());
    QCOMPARE(desktop::selectionTargets(), m_clipboardBefore);
    QTest::qWait(400); // after a terminal's multiple-click time
    QVERIFY(desktop::click(app->app().window(), 200, 60));
    QVERIFY(pressShortcut(2));
    QCOMPARE(m_captures.at(1).text, QString());
    QCOMPARE(app->received(), app->untouched(text));
}

void X11CaptureTest::whatAPageTellsAReader_data()
{
    QTest::addColumn<int>("caret");            // where the page's caret is: -1 nowhere
    QTest::addColumn<QStringList>("options");  // what the page is (runAccessiblePage)
    QTest::addColumn<QByteArrayList>("steps"); // what the user did, in order ("pause": a moment;
                                               // "elsewhere N": N focus moves in another
                                               // application; "reader": the reader starts only now;
                                               // "let go at once": the shortcut's keys are let go
                                               // as soon as they are pressed)
    QTest::addColumn<QString>("captured");
    const QStringList plain;
    // Selected, then cleared by a caret move: the browser keeps the selection that follows the
    // mouse, and the page reports no selection.
    QTest::newRow("page whose selection was cleared")
        << 0 << plain << QByteArrayList{"focus page", "primary words selected on the page before"} << "";
    // Ctrl+A on a page: no part of it reports the selection, and its caret is nowhere. The page's
    // own words hold what its browser holds.
    QTest::newRow("page selected whole") << -1 << plain << QByteArrayList{"focus page", "primary words on the page"}
                                         << "words on the page";
    // Selected with the keyboard, then a link followed with Return: the next page puts its caret
    // nowhere and reports nothing, and the browser keeps the old selection in PRIMARY.
    QTest::newRow("a new page after a selection on the one before")
        << -1 << plain << QByteArrayList{"focus page", "primary words selected on the page before", "pause", "focus page"}
        << "";
    QTest::newRow("a new page selected whole")
        << -1 << plain
        << QByteArrayList{"primary words selected on the page before", "pause", "focus page", "primary words on the page"}
        << "words on the page";
    // The old password selected (Ctrl+A) in its field, a new one typed over it, and on to the
    // next page: the browser keeps the old one in PRIMARY.
    QTest::newRow("PRIMARY filled in the password field")
        << -1 << plain << QByteArrayList{"focus password", "primary Old-Secret-Zz9", "focus page"} << "";
    QTest::newRow("PRIMARY filled on the page after the password field")
        << -1 << plain << QByteArrayList{"focus password", "focus page", "pause", "primary words on the page"}
        << "words on the page";
    // The window owns an older selection; the field that had the focus before the shortcut's keys
    // took the keyboard has its own.
    QTest::newRow("the field that had the focus") << -1 << plain << QByteArrayList{"primary stale text", "focus field"}
                                                  << "selected";
    // A sandboxed browser's window names a process of its own process-id space: its application
    // is the one whose window the bus calls active.
    QTest::newRow("a sandboxed browser: PRIMARY filled in the password field")
        << -1 << plain << QByteArrayList{"focus password", "primary Old-Secret-Zz9", "focus page", "pid elsewhere"} << "";
    QTest::newRow("a sandboxed browser: the field that had the focus")
        << -1 << plain << QByteArrayList{"primary stale text", "focus field", "pid elsewhere"} << "selected";
    QTest::newRow("a sandboxed browser: the page selected whole")
        << -1 << plain << QByteArrayList{"focus page", "primary words on the page", "pid elsewhere"} << "words on the page";
    // Past the bound on the controls searched, nothing is sent: the password typed while a "show
    // password" switch showed it (a plain field when it gained the focus), then a large page.
    const QStringList large{"paragraphs=450"};
    QTest::newRow("a large page after a shown password")
        << -1 << (large + QStringList{"revealed"}) << QByteArrayList{"focus password", "primary Old-Secret-Zz9", "focus page"}
        << "";
    QTest::newRow("a large page selected whole") << -1 << large
                                                 << QByteArrayList{"focus page", "primary words on the page"} << "";
    // A page of thousands of parts selected from one paragraph into the next: the selection that
    // follows the mouse goes where it begins and ends as the page's selection does. Chromium's
    // page keeps the focus while the shortcut's keys are held.
    const QStringList largeAcross{"paragraphs=5000", "selected-across", "page-focused"};
    QTest::newRow("a large page selected across two paragraphs")
        << -1 << largeAcross << QByteArrayList{"focus page", "primary on the page more"} << "on the page more";
    QTest::newRow("a large page selected across two paragraphs, PRIMARY filled in the password field")
        << -1 << largeAcross << QByteArrayList{"focus password", "primary Old-Secret-Zz9", "focus page"} << "";
    QTest::newRow("a large page selected across two paragraphs, PRIMARY of another selection")
        << -1 << largeAcross << QByteArrayList{"focus page", "primary words on the page more"} << "";
    // Selected in another window or tab of the same site, whose selection begins and ends as this
    // page's does, then back to this one without a click, and a moment later the shortcut: the
    // page gained the focus after it.
    QTest::newRow("a large page selected across two paragraphs, PRIMARY taken before the page gained the focus")
        << -1 << largeAcross << QByteArrayList{"focus page", "primary on the page more", "pause", "focus page", "pause"} << "";
    // Firefox tells its page's focus again as the shortcut's keys let the keyboard go: no page the
    // user came to after selecting.
    QTest::newRow("a large page selected across two paragraphs, its focus told again at the press")
        << -1 << (largeAcross + QStringList{"refocus-at-grab"})
        << QByteArrayList{"focus page", "primary on the page more", "pause", "let go at once"} << "on the page more";
    // A search field in the selection: passed over, its text never read; the browser hands it over
    // as a placeholder, which is not sent.
    QTest::newRow("a large page selected across a search field and two paragraphs")
        << -1 << (largeAcross + QStringList{"field-first"})
        << QByteArrayList{"focus page", QStringLiteral("primary \uFFFC\\non the page more").toUtf8()} << "on the page more";
    // A shown password on a small page: not among the page's words.
    QTest::newRow("a shown password, then the page")
        << -1 << QStringList{"revealed"} << QByteArrayList{"focus password", "primary Old-Secret-Zz9", "focus page"} << "";
    // Focus moves in another application, as many as a form's Tabs: what this one told stays.
    QTest::newRow("the password flow, then 80 focus moves elsewhere")
        << -1 << plain << QByteArrayList{"focus password", "primary Old-Secret-Zz9", "focus page", "elsewhere 80"} << "";
    QTest::newRow("the password flow, then 64 focus moves elsewhere")
        << -1 << plain << QByteArrayList{"focus password", "primary Old-Secret-Zz9", "focus page", "elsewhere 64"} << "";
    // The password selected and typed over before the reader started: no application tells its
    // focus while nothing listens for it. The page has the focus, whether or not the browser tells
    // it once the reader starts.
    const QStringList focusedPage{"page-focused"};
    QTest::newRow("PRIMARY filled before the reader joined")
        << -1 << focusedPage << QByteArrayList{"primary Old-Secret-Zz9", "reader"} << "";
    QTest::newRow("PRIMARY filled before the reader joined, the page's focus told after")
        << -1 << focusedPage << QByteArrayList{"primary Old-Secret-Zz9", "reader", "focus page"} << "";
    QTest::newRow("the page selected whole after the reader joined")
        << -1 << focusedPage << QByteArrayList{"reader", "primary words on the page"} << "words on the page";
}

// While a reader runs, what the application on the bus tells decides: the selection that follows
// the mouse counts only where the page selected through its parts cannot tell it and its own
// words hold it, never when a password field filled it, and never past the bound on the search.
void X11CaptureTest::whatAPageTellsAReader()
{
    QFETCH(int, caret);
    QFETCH(QStringList, options);
    QFETCH(QByteArrayList, steps);
    QFETCH(QString, captured);
    const auto flagCleared = qScopeGuard([] { ReaderStandIn::setAccessibilityStatus("IsEnabled", false); });
    std::optional<ReaderStandIn> reader;
    const auto joinReader = [&] {
        reader.emplace(ReaderStandIn::Kind::ScreenReader, ReaderStandIn::SessionFlag::Untouched);
        return reader->running() && ReaderStandIn::setAccessibilityStatus("IsEnabled", true);
    };
    const auto followed = [this] {
        return testing::waitUntil(
            [this] { return m_world->env().platform.screenReader->current() == platform::ScreenReader::Running; });
    };
    const bool readerLater = steps.contains("reader");
    if (!readerLater)
        QVERIFY(joinReader());
    startWorld();
    if (!readerLater)
        QVERIFY(followed());
    AccessiblePage page(caret, false, options);
    QVERIFY(page.start());
    // Another application on the bus, with a window of no account: two fields the focus moves between.
    std::optional<testing::AccessibleStandIn> elsewhere;
    for (const QByteArray &step : std::as_const(steps)) {
        // As a user takes a moment from one control to a selection in another.
        if (step == "let go at once") {
            continue;
        } else if (step == "pause") {
            QTest::qWait(int(2 * platform::SelectionReading::focusNewsMargin.count()));
        } else if (step == "reader") {
            QVERIFY(joinReader());
            QVERIFY(followed());
        } else if (step.startsWith("elsewhere ")) {
            using namespace testing::atspi;
            using Control = testing::AccessibleControl;
            const auto path = [](const char *name) { return testing::AccessibleStandIn::path(QString::fromLatin1(name)); };
            testing::AccessibleTree tree;
            tree.insert(testing::AccessibleStandIn::kRoot, Control{0, {}, {path("form")}, {}, {}});
            tree.insert(path("form"), Control{kFrame, {kShowing}, {path("a"), path("b")}, {}, {}});
            tree.insert(path("a"), Control{kEntry, {kShowing, kEditable}, {}, QStringLiteral("a"), {}});
            tree.insert(path("b"), Control{kEntry, {kShowing, kEditable}, {}, QStringLiteral("b"), {}});
            elsewhere.emplace(tree);
            QVERIFY(elsewhere->embed(testing::AccessibleStandIn::busAddress()));
            for (int i = 0, moves = step.mid(10).toInt(); i < moves; ++i) {
                const QString control = path(i % 2 ? "a" : "b");
                const int before = elsewhere->rolesAsked(control);
                QVERIFY(elsewhere->tellFocus(control));
                QVERIFY(testing::waitUntil([&] { return elsewhere->rolesAsked(control) > before; }, 10000));
            }
        } else {
            QVERIFY2(page.step(step), step.constData());
        }
    }
    QVERIFY(pressShortcut(1, steps.contains("let go at once")));
    QCOMPARE(m_captures.at(0).text, captured);
    QCOMPARE(desktop::selectionTargets(), m_clipboardBefore);
}

// GTK keeps a password field's mask in PRIMARY, and takes the focus off the field while the
// shortcut's keys hold the keyboard: the field that had the focus is found, and nothing is taken.
void X11CaptureTest::gtkPasswordFieldWithAReader()
{
    const auto flagCleared = qScopeGuard([] { ReaderStandIn::setAccessibilityStatus("IsEnabled", false); });
    ReaderStandIn reader(ReaderStandIn::Kind::ScreenReader, ReaderStandIn::SessionFlag::Untouched);
    QVERIFY(reader.running());
    QVERIFY(ReaderStandIn::setAccessibilityStatus("IsEnabled", true));
    startWorld();
    QVERIFY(testing::waitUntil(
        [this] { return m_world->env().platform.screenReader->current() == platform::ScreenReader::Running; }));
    desktop::ForeignApp zenity("zenity", {"--password", "--title=password"}, desktop::ForeignApp::Bridge::On);
    QVERIFY(zenity.waitForWindow("Zenity"));
    QVERIFY(zenity.waitForFocus());
    for (int i = 0; i < 18; ++i)
        keyboard::chord({}, "x");
    const unsigned long primary = desktop::selectionOwner("PRIMARY");
    keyboard::chord({"Control_L"}, "a");
    QVERIFY(desktop::waitForOwnerChange("PRIMARY", primary));
    QCOMPARE(QString::fromUtf8(desktop::selectionTargets("primary").value("UTF8_STRING")), QString(18, QChar(0x25CF)));
    testing::MessageCapture messages;
    QVERIFY(pressShortcut(1));
    QCOMPARE(m_captures.at(0).text, QString());
    QVERIFY2(messages.lines().join('\n').contains("the focused control is a password field"),
             qPrintable(messages.lines().join('\n')));
    QCOMPARE(desktop::selectionTargets(), m_clipboardBefore);
}

// Java keeps owning a selection a click cleared, and does not tell when it took it: the click
// that came after it was taken takes it away, and a selection taken after the click is the one.
void X11CaptureTest::untoldSelectionClickedAway()
{
    const auto flagCleared = qScopeGuard([] { ReaderStandIn::setAccessibilityStatus("IsEnabled", false); });
    ReaderStandIn reader(ReaderStandIn::Kind::ScreenReader, ReaderStandIn::SessionFlag::Untouched);
    QVERIFY(reader.running());
    QVERIFY(ReaderStandIn::setAccessibilityStatus("IsEnabled", true));
    startWorld();
    QVERIFY(testing::waitUntil(
        [this] { return m_world->env().platform.screenReader->current() == platform::ScreenReader::Running; }));
    AccessiblePage java(-1, true);
    QVERIFY(java.start());
    QVERIFY(java.step("primary selected in a Java window"));
    QVERIFY(pressShortcut(1));
    QCOMPARE(m_captures.at(0).text, QString("selected in a Java window"));
    QVERIFY(desktop::click(java.window(), 200, 100));
    QVERIFY(pressShortcut(2));
    QCOMPARE(m_captures.at(1).text, QString());
    QVERIFY(java.step("primary selected again"));
    QVERIFY(pressShortcut(3));
    QCOMPARE(m_captures.at(2).text, QString("selected again"));
    QCOMPARE(desktop::selectionTargets(), m_clipboardBefore);
}

void X11CaptureTest::aMaskOnEveryRoad_data()
{
    QTest::addColumn<bool>("withAReader");
    QTest::newRow("the copy key") << false;
    QTest::newRow("the selection that follows the mouse, with a reader") << true;
}

// Tk's password entry hands its mask over on the copy key and in the selection that follows the
// mouse: neither is taken.
void X11CaptureTest::aMaskOnEveryRoad()
{
    QFETCH(bool, withAReader);
    const auto flagCleared = qScopeGuard([] { ReaderStandIn::setAccessibilityStatus("IsEnabled", false); });
    std::optional<ReaderStandIn> reader;
    if (withAReader) {
        reader.emplace(ReaderStandIn::Kind::ScreenReader, ReaderStandIn::SessionFlag::Untouched);
        QVERIFY(reader->running());
        QVERIFY(ReaderStandIn::setAccessibilityStatus("IsEnabled", true));
        startWorld();
        QVERIFY(testing::waitUntil(
            [this] { return m_world->env().platform.screenReader->current() == platform::ScreenReader::Running; }));
    }
    const QString password = "Tk-Secret-Password";
    TkPasswordEntry entry;
    QVERIFY(entry.start(password));
    QCOMPARE(QString::fromUtf8(desktop::selectionTargets("primary").value("STRING")), entry.selection(password));
    testing::MessageCapture messages;
    QVERIFY(pressShortcut(1));
    QCOMPARE(m_captures.at(0).text, QString());
    QVERIFY2(messages.lines().join('\n').contains("password field's mask"), qPrintable(messages.lines().join('\n')));
    QCOMPARE(desktop::selectionTargets(), m_clipboardBefore);
}

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--accessible-page") == 0)
        return runAccessiblePage(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--qt-editor") == 0)
        return runQtEditor(argc, argv);
    if (argc >= 2 && qstrcmp(argv[1], "--clipboard-owner") == 0)
        return runClipboardOwner(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], "--terminal-program") == 0)
        return runTerminalProgram(argv);
    // As the application starts (its composition runs here).
    platform::QtAccessibilitySwitch::setBeforeApplication();
    QGuiApplication app(argc, argv);
    X11CaptureTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_capture.moc"
