#include "AppProcess.h"
#include "StandInBackend.h"
#include "StandInShortcuts.h"
#include "TestEnvironment.h"
#include "X11Desktop.h"
#include "X11Keyboard.h"

#include "platform/x11/X11SelectionOwner.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QStandardPaths>
#include <QtTest>

#include <functional>
#include <memory>

#include <signal.h>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

const QString kEmail = QStringLiteral("managers@example.com");
const QString kUsersText = QStringLiteral("the user's own earlier copy");
const QString kSelection = QStringLiteral("words selected for the shortcut");

// A GTK 3 text field (zenity's entry dialog) with its text selected and the focus.
std::unique_ptr<desktop::ForeignApp> gtkEntry(const QString &text)
{
    const unsigned long primary = desktop::selectionOwner("PRIMARY");
    auto app = std::make_unique<desktop::ForeignApp>(
        "zenity", QStringList{"--entry", "--title=" + text, "--text=Words", "--entry-text=" + text});
    // Selected text in GTK claims PRIMARY: that is the sign the entry is ready.
    if (!app->waitForWindow("Zenity") || !app->waitForFocus() || !desktop::waitForOwnerChange("PRIMARY", primary))
        return nullptr;
    return app;
}

// The user copies what is selected in the focused GTK application.
bool copyInGtk()
{
    const unsigned long owner = desktop::selectionOwner("CLIPBOARD");
    keyboard::chord({"Control_L"}, "c");
    return desktop::waitForOwnerChange("CLIPBOARD", owner);
}

QString clipboardText()
{
    return QString::fromUtf8(desktop::selectionTargets().value(QStringLiteral("UTF8_STRING")));
}

// A clipboard manager of the desktop's, running while this lives. xfce4-clipman closes
// without a tray to show its icon in.
class Manager
{
public:
    Manager(const QString &program, bool needsTray, bool polls)
        : m_polls(polls)
    {
        if (needsTray)
            m_tray = std::make_unique<desktop::TrayHost>();
        // Each starts without the history an earlier one saved.
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/xfce4/clipman"))
            .removeRecursively();
        // A second xfce4-clipman on the session bus an earlier one used keeps and restores
        // nothing: each starts on a bus of its own, as after a login. (The others are held still
        // by their process id, so they run as they are.)
        m_ownBus = program == QLatin1String("xfce4-clipman");
        if (m_ownBus)
            m_process = std::make_unique<desktop::ForeignApp>(QStringLiteral("dbus-run-session"), QStringList{QStringLiteral("--"), program});
        else
            m_process = std::make_unique<desktop::ForeignApp>(program, QStringList{});
        // Given text on their input, parcellite and clipit put it on the clipboard: they read
        // it to its end before anything else.
        m_process->process().closeWriteChannel();
        // xfce4-clipman watches the clipboard from the moment it takes the manager's selection.
        // An owner that came before that moment and goes after it leaves clipman, for good,
        // taking each new clipboard for one it put back itself: it copies none again.
        if (m_ownBus && !testing::waitUntil([] { return desktop::selectionOwner("CLIPBOARD_MANAGER") != 0; }, 10000)) {
            // keepsClipboards() then finds that it keeps nothing.
        }
    }
    ~Manager()
    {
        // The manager goes first; its bus then goes with dbus-run-session, which a kill of its
        // own would leave running.
        if (m_ownBus)
            endChildrenOf(m_process->process().processId());
        m_process.reset();
        // Whatever it held goes with it: the next manager starts on an empty clipboard.
        if (!testing::waitUntil([] { return desktop::selectionOwner("CLIPBOARD_MANAGER") == 0; }, 5000)) {
            // Best effort: a destructor has no test to fail. The server drops a departed
            // client's selections by itself; this only spares the next case a manager on its
            // way out.
        }
    }
    // Whether it keeps the text of a clipboard whose owner goes away: then it runs. It needs
    // to have seen the clipboard before it goes.
    bool keepsClipboards(int lookMs)
    {
        static int probes = 0;
        for (int attempt = 0; attempt < 10; ++attempt) {
            const QByteArray probe = "probe " + QByteArray::number(++probes);
            auto owner = std::make_unique<platform::X11SelectionOwner>("CLIPBOARD");
            if (!owner->own({{{"UTF8_STRING", probe}}, {}}))
                return false;
            QTest::qWait(lookMs);
            whileOwnerGoes([&] {
                owner.reset();
                return true;
            });
            if (testing::waitUntil([&] { return clipboardText().toUtf8() == probe; }, lookMs + 1000))
                return true;
        }
        return false;
    }
    // The clipboard's owner goes (`go`, which says whether it did) with this manager's view of it
    // settled. A manager that polls asks the owner for its text through GTK, which waits 30 s for
    // an answer that an owner going away never gives: a poll caught in flight would hold the
    // manager up for that long (seen under load), and a user does not quit mid-poll every time.
    // The manager is held still meanwhile; the owner answers its last question before ours, so
    // the manager's next poll finds the owner gone.
    bool whileOwnerGoes(const std::function<bool()> &go)
    {
        if (!m_polls)
            return go();
        m_process->pause();
        clipboardText();
        const bool gone = go();
        m_process->resume();
        return gone;
    }

private:
    // Ends the processes the wrapper started, but not its bus, and waits for the wrapper to end.
    void endChildrenOf(qint64 pid)
    {
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
        if (pid <= 0 || !children.open(QIODevice::ReadOnly))
            return;
        for (const QByteArray &child : children.readAll().split(' ')) {
            QFile name(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(child.trimmed())));
            if (!child.trimmed().isEmpty() && name.open(QIODevice::ReadOnly) && name.readAll().trimmed() != "dbus-daemon")
                ::kill(pid_t(child.trimmed().toLongLong()), SIGKILL);
        }
        m_process->process().waitForFinished(3000);
    }

    bool m_polls;
    bool m_ownBus = false;
    std::unique_ptr<desktop::TrayHost> m_tray;
    std::unique_ptr<desktop::ForeignApp> m_process;
};

bool generated(const StandInBackend &backend, const QString &text)
{
    for (const RecordedRequest &request : backend.requestsTo("POST", QStringLiteral("/v2/ai/generate"))) {
        if (request.json().value(QStringLiteral("prompt")).toString().contains(text))
            return true;
    }
    return false;
}

} // namespace

// Quitting with the clipboard managers Debian ships running: the user's clipboard, which the
// application holds after a capture, outlives it as a GTK application's would.
class X11ClipboardManagersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void clipboardOutlivesQuitting_data();
    void clipboardOutlivesQuitting();
    void everyFormatOutlivesAnEarlyQuit_data();
    void everyFormatOutlivesAnEarlyQuit();

private:
    StandInBackend m_backend;
    std::unique_ptr<desktop::WindowManager> m_windowManager;
};

void X11ClipboardManagersTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_windowManager = std::make_unique<desktop::WindowManager>();
    QVERIFY2(m_windowManager->running(), "openbox did not start");
    QVERIFY(m_backend.start());
    const QString userId = storeSessionInKeychain(m_backend, kEmail);
    if (userId.isEmpty())
        QSKIP("needs a Secret Service (scripts/with-test-session)");
    m_backend.module<StandInShortcuts>().clear(userId);
    m_backend.module<StandInShortcuts>().add(userId, QStringLiteral("Fix grammar"), QStringLiteral("⌘+K"));
}

void X11ClipboardManagersTest::clipboardOutlivesQuitting_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("needsTray");
    // How long it takes to have seen a change of the clipboard.
    QTest::addColumn<int>("lookMs");
    // Whether it asks the clipboard's owner for its text every so often.
    QTest::addColumn<bool>("polls");
    // Takes the CLIPBOARD_MANAGER selection, copies every change, never answers SAVE_TARGETS.
    QTest::newRow("xfce4-clipman") << "xfce4-clipman" << true << 250 << false;
    // Look at the clipboard's text twice a second and put it back when the clipboard empties.
    QTest::newRow("parcellite") << "parcellite" << false << 1000 << true;
    // Debian's "clipit" only says that it is retired; the program itself is "clipit.real".
    QTest::newRow("clipit") << "clipit.real" << false << 1000 << true;
}

void X11ClipboardManagersTest::clipboardOutlivesQuitting()
{
    QFETCH(QString, program);
    QFETCH(bool, needsTray);
    QFETCH(int, lookMs);
    QFETCH(bool, polls);
    if (QStandardPaths::findExecutable(program).isEmpty())
        QFAIL(qPrintable(program + " is not installed (scripts/install-deps installs it)"));
    Manager manager(program, needsTray, polls);
    // A manager that keeps not even the test's own clipboard cannot tell anything about ours
    // (a manager on a heavily loaded machine can miss a short-lived owner).
    if (!manager.keepsClipboards(lookMs))
        QSKIP("the manager keeps nothing of a clipboard whose owner goes");

    // What the manager keeps of a GTK application's clipboard when that application goes.
    QHash<QString, QByteArray> keptOfGtk;
    {
        auto earlier = gtkEntry(kUsersText);
        QVERIFY(earlier);
        QVERIFY(copyInGtk());
        QTest::qWait(lookMs);
        const unsigned long owner = desktop::selectionOwner("CLIPBOARD");
        QVERIFY(manager.whileOwnerGoes([&] {
            earlier.reset();
            return desktop::waitForOwnerChange("CLIPBOARD", owner);
        }));
        QVERIFY(testing::waitUntil([] { return desktop::selectionOwner("CLIPBOARD") != 0; }, 5000));
        keptOfGtk = desktop::selectionTargets();
    }
    QCOMPARE(QString::fromUtf8(keptOfGtk.value("UTF8_STRING")), kUsersText);

    AppProcess app(m_backend.baseUrl());
    QVERIFY(app.start());
    QVERIFY2(app.waitForSettledHotKeys(), qPrintable(app.lines().join('\n')));

    // The user copied in a GTK application, then runs the shortcut over a selection in another.
    auto earlier = gtkEntry(kUsersText);
    QVERIFY(earlier);
    QVERIFY(copyInGtk());
    const QHash<QString, QByteArray> usersClipboard = desktop::selectionTargets();
    auto front = gtkEntry(kSelection);
    QVERIFY(front);
    m_backend.clearRequests();
    keyboard::press("Super_L");
    keyboard::chord({}, "k");
    keyboard::release("Super_L");
    if (!testing::waitUntil([&] { return generated(m_backend, kSelection); }, 15000)) {
        const QStringList said = (app.lines() + QString::fromUtf8(app.errorOutput()).split('\n'))
                                     .filter(QRegularExpression(QStringLiteral("hotkey|Executing shortcut|SelectionService|beep"),
                                                                QRegularExpression::CaseInsensitiveOption));
        QFAIL(qPrintable(QStringLiteral("the shortcut sent nothing; the application said:\n") + said.join('\n')));
    }
    // The capture put the user's clipboard back: the application holds it now.
    QVERIFY(testing::waitUntil([&] { return desktop::selectionTargets() == usersClipboard; }, 5000));
    QTest::qWait(lookMs);

    QElapsedTimer quitting;
    qint64 quitMs = 0;
    QVERIFY(manager.whileOwnerGoes([&] {
        quitting.start();
        app.terminate();
        const bool exited = app.waitForExit(10000);
        quitMs = quitting.elapsed();
        return exited;
    }));
    qInfo("%s: quitting took %lld ms", qPrintable(program), quitMs);
    QCOMPARE(app.exitCode(), 0);
    // Quitting waits for a manager's copy at most 2 s, and not at all for one that copies nothing.
    QVERIFY2(quitMs < 2500, qPrintable(QStringLiteral("quitting took %1 ms").arg(quitMs)));

    // The manager keeps the user's text, as it keeps a GTK application's. (xfce4-clipman puts
    // a clipboard back twice, every format from one part of it and the text alone from
    // another, whichever comes first: the formats it keeps vary between runs, for GTK too.)
    QVERIFY(testing::waitUntil([] { return desktop::selectionOwner("CLIPBOARD") != 0; }, 5000));
    QVERIFY(testing::waitUntil([] { return clipboardText() == kUsersText; }, 3000));
    // The other formats it puts back race between its two restorers (seen: the newest history
    // entry in COMPOUND_TEXT beside the user's text), so they are reported, not compared.
    const QHash<QString, QByteArray> keptOfOurs = desktop::selectionTargets();
    for (auto it = keptOfOurs.cbegin(); it != keptOfOurs.cend(); ++it) {
        if (keptOfGtk.contains(it.key()) && it.value() != keptOfGtk.value(it.key()))
            qInfo("%s: %s differs from what it kept of the GTK application", qPrintable(program), qPrintable(it.key()));
    }
}

void X11ClipboardManagersTest::everyFormatOutlivesAnEarlyQuit_data()
{
    // Whether xfce4-clipman runs before the application starts, or is started while it runs.
    QTest::addColumn<bool>("managerFirst");
    // How long after the capture has put the user's clipboard back the user quits.
    QTest::addColumn<int>("quitAfterMs");
    QTest::newRow("clipman first, quit after 0.3 s") << true << 300;
    QTest::newRow("clipman first, quit after 1 s") << true << 1000;
    QTest::newRow("clipman later, quit after 0.3 s") << false << 300;
    QTest::newRow("clipman later, quit after 1 s") << false << 1000;
}

// xfce4-clipman copies the clipboard whenever it changes and puts its copy back once the owner
// is gone. A capture changes the clipboard twice in quick succession (the application's copy,
// then the user's clipboard put back), and quitting soon after met the manager still copying:
// it put back the text alone, without the formats only the user's application understands
// (lost in about one quit in five). Each row quits twice.
void X11ClipboardManagersTest::everyFormatOutlivesAnEarlyQuit()
{
    QFETCH(bool, managerFirst);
    QFETCH(int, quitAfterMs);
    if (QStandardPaths::findExecutable(QStringLiteral("xfce4-clipman")).isEmpty())
        QFAIL("xfce4-clipman is not installed (scripts/install-deps installs it)");
    // A drawing application's own format: bytes no text conversion keeps.
    QByteArray drawing;
    for (int i = 0; i < 4096; ++i)
        drawing.append(char(i * 7 % 256));
    const QString drawingFormat = QStringLiteral("application/x-drawing");

    for (int quit = 0; quit < 2; ++quit) {
        std::unique_ptr<Manager> manager;
        const auto startManager = [&] {
            manager = std::make_unique<Manager>(QStringLiteral("xfce4-clipman"), true, false);
            return manager->keepsClipboards(250);
        };
        if (managerFirst && !startManager())
            QSKIP("the manager keeps nothing of a clipboard whose owner goes");
        AppProcess app(m_backend.baseUrl());
        QVERIFY(app.start());
        QVERIFY2(app.waitForSettledHotKeys(), qPrintable(app.lines().join('\n')));
        if (!managerFirst && !startManager())
            QSKIP("the manager keeps nothing of a clipboard whose owner goes");

        // The user copied in their drawing application, then runs the shortcut over a selection
        // in another application.
        platform::X11SelectionOwner drawingApp("CLIPBOARD");
        QVERIFY(drawingApp.own({{{"UTF8_STRING", kUsersText.toUtf8()}, {drawingFormat, drawing}}, {}}));
        auto front = gtkEntry(kSelection);
        QVERIFY(front);
        m_backend.clearRequests();
        keyboard::press("Super_L");
        keyboard::chord({}, "k");
        keyboard::release("Super_L");
        QVERIFY2(testing::waitUntil([&] { return generated(m_backend, kSelection); }, 15000),
                 qPrintable(app.lines().join('\n')));
        // The capture put the user's clipboard back: the application holds it now.
        unsigned long held = 0;
        QVERIFY(testing::waitUntil([&] {
            held = desktop::selectionOwner("CLIPBOARD");
            return held != 0 && held != drawingApp.window() && held != front->window();
        }, 5000));
        QTest::qWait(quitAfterMs);

        QElapsedTimer quitting;
        quitting.start();
        app.terminate();
        QVERIFY(app.waitForExit(10000));
        qInfo("quit %d: quitting took %lld ms", quit + 1, quitting.elapsed());
        QCOMPARE(app.exitCode(), 0);
        QVERIFY2(quitting.elapsed() < 2500, qPrintable(QStringLiteral("quitting took %1 ms").arg(quitting.elapsed())));

        // The manager holds the clipboard now, with every format the user copied.
        QVERIFY(testing::waitUntil([&] {
            const unsigned long owner = desktop::selectionOwner("CLIPBOARD");
            return owner != 0 && owner != held;
        }, 5000));
        QHash<QString, QByteArray> kept;
        const bool keptDrawing = testing::waitUntil([&] {
            kept = desktop::selectionTargets();
            return kept.value(drawingFormat) == drawing;
        }, 2000);
        QCOMPARE(QString::fromUtf8(kept.value(QStringLiteral("UTF8_STRING"))), kUsersText);
        QVERIFY2(keptDrawing,
                 qPrintable(QStringLiteral("quit %1: the manager kept %2")
                                .arg(QString::number(quit + 1), QStringList(kept.keys()).join(QStringLiteral(", ")))));
        // It refuses SAVE_TARGETS and copies by itself, which the application says (every format
        // as a rule; under load its copy made again at quit can still be under way at the deadline).
        const QString said = QString::fromUtf8(app.errorOutput());
        QVERIFY2(said.contains(QRegularExpression(QStringLiteral("the clipboard manager copied (every|only some) format"))),
                 qPrintable(said.split(QLatin1Char('\n')).filter(QStringLiteral("X11Pasteboard")).join(QLatin1Char('\n'))));
    }
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    X11ClipboardManagersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_clipboard_managers.moc"
