#include "app/HotkeyManager.h"
#include "app/SelectionService.h"
#include "KeyRecorder.h"
#include "TestEnvironment.h"
#include "X11Keyboard.h"
#include "platform/QtAccessibilitySwitch.h"

#include <QApplication>
#include <QMutex>
#include <QTest>

#include <atomic>
#include <poll.h>
#include <stdexcept>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

using namespace vantrel;

Q_DECLARE_METATYPE(keyboard::Burst::Presses)

namespace {

constexpr qint64 cmd = 256;
constexpr qint64 shift = 512;

// Every key press and release on the server, with the device it came from and its server time:
// tells, when a press reached the application, what the devices did just before it.
class DeviceTrace
{
public:
    DeviceTrace()
    {
        m_thread = std::thread([this] { run(); });
        if (!testing::waitUntil([this] { return m_ready.load(); }, 5000)) {
            // No destructor runs for a constructor that throws: the thread is stopped here.
            m_stop = true;
            m_thread.join();
            throw std::runtime_error("DeviceTrace: the trace did not start listening to the devices");
        }
    }
    ~DeviceTrace()
    {
        m_stop = true;
        m_thread.join();
    }
    // The events in the `beforeMs` up to that server time, one a line.
    QString before(unsigned long time, unsigned long beforeMs) const
    {
        QMutexLocker lock(&m_mutex);
        QStringList lines;
        for (const auto &[at, line] : m_events) {
            if (at + beforeMs >= time && at <= time)
                lines << line;
        }
        return lines.join('\n');
    }

private:
    void run()
    {
        Display *d = XOpenDisplay(nullptr);
        int opcode = 0;
        int event = 0;
        int error = 0;
        if (!d || !XQueryExtension(d, "XInputExtension", &opcode, &event, &error)) {
            m_ready = true;
            return;
        }
        int major = 2;
        int minor = 2;
        XIQueryVersion(d, &major, &minor);
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
        XISelectEvents(d, DefaultRootWindow(d), &mask, 1);
        XSync(d, False);
        m_ready = true;
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        while (!m_stop) {
            if (!XPending(d)) {
                poll(&fd, 1, 10);
                continue;
            }
            XEvent e;
            XNextEvent(d, &e);
            if (e.xcookie.type != GenericEvent || e.xcookie.extension != opcode || !XGetEventData(d, &e.xcookie))
                continue;
            const auto *raw = static_cast<const XIRawEvent *>(e.xcookie.data);
            const QString line = QStringLiteral("%1 device %2 key %3 %4")
                                     .arg(raw->time)
                                     .arg(raw->sourceid)
                                     .arg(raw->detail)
                                     .arg(e.xcookie.evtype == XI_RawKeyPress ? "down" : "up");
            {
                QMutexLocker lock(&m_mutex);
                m_events.append({raw->time, line});
            }
            XFreeEventData(d, &e.xcookie);
        }
        XCloseDisplay(d);
    }

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ready{false};
    mutable QMutex m_mutex;
    QList<std::pair<unsigned long, QString>> m_events;
    std::thread m_thread;
};

} // namespace

// The shortcut pressed in long bursts on the user's own keyboard (the server's keyboard device,
// not XTest's) while each press copies the selection through XTest: input moves from one device
// to the other and back on every press, and each move tells every client the keymap anew.
class X11KeyBurstsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void burstsOnTheKeyboard_data();
    void burstsOnTheKeyboard();

private:
    std::unique_ptr<testing::TestEnvironment> m_world;
    int m_presses = 0;
};

void X11KeyBurstsTest::init()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_world = std::make_unique<testing::TestEnvironment>(false, testing::Desktop::X11);
    m_presses = 0;
    // The rest of a user's list: every combination the layer holds is one more to keep across
    // each move between the devices.
    const QList<quint32> others{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 31, 32, 34};
    for (const quint32 key : others)
        QVERIFY(m_world->desktop().hotkeys()->registerHotkey(QStringLiteral("other %1").arg(key), key, cmd, [] {}));
}

void X11KeyBurstsTest::cleanup()
{
    m_world.reset();
}

void X11KeyBurstsTest::burstsOnTheKeyboard_data()
{
    QTest::addColumn<QStringList>("modifiers");
    QTest::addColumn<qint64>("storedModifiers");
    QTest::addColumn<QString>("label");
    QTest::addColumn<keyboard::Burst::Presses>("how");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("minApartMs");
    QTest::addColumn<int>("maxApartMs");
    const QStringList super{"Super_L"};
    const QStringList superShift{"Super_L", "Shift_L"};
    using enum keyboard::Burst::Presses;
    QTest::newRow("150 presses 20-30 ms apart") << super << cmd << "⌘+K" << KeyOnly << 150 << 20 << 30;
    QTest::newRow("30 presses 5 ms apart") << super << cmd << "⌘+K" << KeyOnly << 30 << 5 << 5;
    // The modifiers are let go between presses and pressed again for the next one, while the
    // copy of the press before may still hold them on the XTest device for the user. Keys a few
    // milliseconds apart stand for a busy machine, on which the application hears of a key
    // later.
    QTest::newRow("150 whole chords, keys 20-30 ms apart") << superShift << (cmd | shift) << "⌘+⇧+K" << WholeChords
                                                          << 150 << 20 << 30;
    QTest::newRow("20 whole chords, keys 20-30 ms apart") << superShift << (cmd | shift) << "⌘+⇧+K" << WholeChords
                                                         << 20 << 20 << 30;
    QTest::newRow("150 whole chords, keys 5-10 ms apart") << superShift << (cmd | shift) << "⌘+⇧+K" << WholeChords
                                                         << 150 << 5 << 10;
    QTest::newRow("40 whole chords of Super, keys 2-5 ms apart") << super << cmd << "⌘+K" << WholeChords << 40 << 2
                                                                << 5;
}

void X11KeyBurstsTest::burstsOnTheKeyboard()
{
    QFETCH(QStringList, modifiers);
    QFETCH(qint64, storedModifiers);
    QFETCH(QString, label);
    QFETCH(keyboard::Burst::Presses, how);
    QFETCH(int, presses);
    QFETCH(int, minApartMs);
    QFETCH(int, maxApartMs);
    const auto registration = m_world->desktop().hotkeys()->registerShortcut({"burst", 40, storedModifiers, label}, [this] {
        ++m_presses;
        [](SelectionService *capture) -> QCoro::Task<> { co_await capture->currentSelection(); }(
            m_world->desktop().selection());
    });
    QCOMPARE(registration, HotkeyManager::Registration::HotKey);
    desktop::KeyRecorder front(QStringLiteral("words selected in the application in front"));
    QVERIFY(front.waitReady());
    DeviceTrace trace;
    const auto letGo = qScopeGuard([&] {
        for (const QString &modifier : modifiers)
            keyboard::releaseOnKeyboard(modifier);
    });

    {
        keyboard::Burst burst(modifiers, "k", presses, minApartMs, maxApartMs, 41, how);
        QVERIFY(testing::waitUntil([&] { return burst.finished(); }, 60000));
    }
    // Each press either ran the hot key or reached the application.
    if (!testing::waitUntil([&] { return m_presses + front.pressesOf(QStringLiteral("k")).size() >= presses; }, 5000)) {
        // Presses lost on the way: the checks below tell where the others went.
    }
    QVERIFY(testing::waitUntil([this] { return !m_world->desktop().selection()->isCapturing(); }, 10000));

    // Not one press of the shortcut reached the application: each was the hot key's.
    const QList<desktop::KeyRecorder::Press> typed = front.pressesOf(QStringLiteral("k"));
    QString told;
    for (const desktop::KeyRecorder::Press &press : typed)
        told += QStringLiteral("\nK (state %1) reached the application at %2, after:\n%3")
                    .arg(press.state)
                    .arg(press.time)
                    .arg(trace.before(press.time, 30));
    QVERIFY2(typed.isEmpty(), qPrintable(QStringLiteral("%1 of %2 presses").arg(typed.size()).arg(presses) + told));
    QCOMPARE(m_presses, presses);
    QVERIFY(front.copies() > 0);
    // The user let go of the modifiers: so did the XTest device that held it for them after each copy.
    QVERIFY2(testing::waitUntil([] { return !keyboard::xtestHoldsKeys(); }, 5000), "keys stay down on the XTest device");
}

int main(int argc, char **argv)
{
    // As the application starts (its composition runs here).
    platform::QtAccessibilitySwitch::setBeforeApplication();
    QApplication app(argc, argv);
    X11KeyBurstsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_key_bursts.moc"
