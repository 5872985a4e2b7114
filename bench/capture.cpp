// Time from the shortcut's key press to the captured text, with a real GTK 3 application
// (zenity's entry) under a window manager, next to the floor: the time the application
// itself takes from the copy keystroke to its copy reaching the clipboard. Prints the
// medians and the capture's own share (the difference).
// Then the snapshot of a large clipboard (a 4 MB PNG that another Qt application owns), next
// to that owner's own transfer time: a plain client that asks for each format in turn.
// Needs an X server: run it as
//   ./scripts/with-test-session build/bench/bench_capture [runs]   (default 40)

#include "app/HotkeyManager.h"
#include "app/AppServices.h"
#include "app/DesktopServices.h"
#include "app/SelectionService.h"
#include "platform/x11/X11KeyPoster.h"
#include "core/platform/Pasteboard.h"
#include "Percentiles.h"
#include "TestEnvironment.h"
#include "TimedKeyPoster.h"
#include "X11Desktop.h"
#include "X11Keyboard.h"
#include "X11TestClient.h"

#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QMimeData>
#include <QProcess>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace vantrel;
using namespace bench;

namespace {

const char *const kPngOwnerFlag = "--png-owner";

// A photo-like PNG of about 4 MB: noise does not compress.
QByteArray largePng()
{
    QImage image(1024, 1024, QImage::Format_RGB888);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < image.bytesPerLine(); ++x)
            line[x] = uchar(random.bounded(256));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 0);
    png.append(QByteArray(qMax<qsizetype>(0, 4 * 1024 * 1024 - png.size()), '\0')); // trailing bytes: still 4 MB exactly
    return png;
}

// The other application: owns the clipboard with the PNG until its input closes.
int runPngOwner(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    auto *data = new QMimeData;
    data->setData(QStringLiteral("image/png"), largePng());
    QGuiApplication::clipboard()->setMimeData(data);
    std::puts(QGuiApplication::clipboard()->ownsClipboard() ? "owned" : "refused");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}

// The plainest requestor there is: asks for TARGETS, then for each format in turn, and takes
// each answer chunk by chunk as it comes, blocking on its own connection. What it measures is
// the owner's own pace. Returns the bytes of all formats together.
class PlainRequestor
{
public:
    PlainRequestor()
        : m_x(XCB_EVENT_MASK_PROPERTY_CHANGE)
    {
        m_property = m_x.atom("BENCH_ANSWER");
        m_incr = m_x.atom("INCR");
    }

    qsizetype readAll()
    {
        const QByteArray targets = convert(m_x.atom("TARGETS"));
        qsizetype total = 0;
        const auto *atoms = reinterpret_cast<const std::uint32_t *>(targets.constData());
        for (qsizetype i = 0; i < targets.size() / 4; ++i) {
            const QByteArray name = atomName(atoms[i]);
            if (name != "TARGETS" && name != "MULTIPLE" && name != "TIMESTAMP" && name != "SAVE_TARGETS")
                total += convert(atoms[i]).size();
        }
        return total;
    }

private:
    QByteArray atomName(std::uint32_t value)
    {
        auto *reply = xcb_get_atom_name_reply(m_x.connection(), xcb_get_atom_name(m_x.connection(), value), nullptr);
        const QByteArray name = reply ? QByteArray(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply)) : QByteArray();
        std::free(reply);
        return name;
    }
    std::pair<std::uint32_t, QByteArray> take()
    {
        auto *reply = xcb_get_property_reply(
            m_x.connection(), xcb_get_property(m_x.connection(), 1, m_x.window(), m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff), nullptr);
        if (!reply)
            return {};
        std::pair<std::uint32_t, QByteArray> value{
            reply->type, QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply))};
        std::free(reply);
        return value;
    }
    xcb_generic_event_t *waitFor(int type)
    {
        while (xcb_generic_event_t *event = xcb_wait_for_event(m_x.connection())) {
            if ((event->response_type & 0x7f) == type
                && (type != XCB_PROPERTY_NOTIFY
                    || (reinterpret_cast<xcb_property_notify_event_t *>(event)->atom == m_property
                        && reinterpret_cast<xcb_property_notify_event_t *>(event)->state == XCB_PROPERTY_NEW_VALUE)))
                return event;
            std::free(event);
        }
        return nullptr;
    }
    QByteArray convert(std::uint32_t target)
    {
        xcb_convert_selection(m_x.connection(), m_x.window(), m_x.atom("CLIPBOARD"), target, m_property, XCB_CURRENT_TIME);
        xcb_flush(m_x.connection());
        std::free(waitFor(XCB_SELECTION_NOTIFY));
        auto [type, bytes] = take();
        if (type != m_incr)
            return bytes;
        QByteArray whole;
        for (;;) {
            std::free(waitFor(XCB_PROPERTY_NOTIFY));
            const auto chunk = take();
            if (chunk.second.isEmpty())
                return whole;
            whole += chunk.second;
        }
    }

    desktop::X11TestClient m_x;
    std::uint32_t m_property = 0;
    std::uint32_t m_incr = 0;
};

// Snapshots of the clipboard against a plain client's reads of the same data, median times.
std::pair<double, double> snapshotAgainstPlainReads(platform::Pasteboard *board, const QByteArray &png, int runs)
{
    PlainRequestor plain;
    std::vector<double> snapshot;
    std::vector<double> floor;
    QElapsedTimer clock;
    for (int i = 0; i < runs + 2; ++i) {
        clock.start();
        const qsizetype plainBytes = plain.readAll();
        const double floorMs = double(clock.nsecsElapsed()) / 1e6;
        clock.start();
        const auto contents = testing::await(board->readContents(std::chrono::seconds(5)));
        const double snapshotMs = double(clock.nsecsElapsed()) / 1e6;
        if (!contents || contents->formats.value(0).second != png || plainBytes != png.size()) {
            std::fprintf(stderr, "run %d: the snapshot is not the PNG (%s; plain read %lld bytes)\n", i,
                         contents ? qPrintable(contents->formats.value(0).first) : "no answer", qlonglong(plainBytes));
            return {-1, -1};
        }
        if (i < 2)
            continue; // warm-up
        floor.push_back(floorMs);
        snapshot.push_back(snapshotMs);
    }
    return {median(snapshot), median(floor)};
}

void printSnapshotRow(const char *owner, std::pair<double, double> figures)
{
    std::printf("  %-38s snapshot %7.1f ms   owner's own transfer %7.1f ms   ratio %5.2fx   (target: within 1.2x)\n",
                owner, figures.first, figures.second, figures.first / figures.second);
}

// The snapshot a capture takes of the user's clipboard before it copies, with a 4 MB PNG on
// it, next to the owner's own transfer time of the same data (medians): first with another Qt
// application owning it, then as we hold it after a capture put it back (chunk by chunk).
bool largeClipboardRow(platform::Pasteboard *board, int runs)
{
    const QByteArray png = largePng();
    QProcess owner;
    owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    owner.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kPngOwnerFlag)});
    if (!owner.waitForReadyRead(15000) || owner.readLine().trimmed() != "owned") {
        std::fprintf(stderr, "the PNG's owner did not take the clipboard\n");
        return false;
    }
    if (!testing::waitUntil([&] { return board->changeCount() > 0; }, 2000)) {
        std::fprintf(stderr, "the PNG's owner took the clipboard, but we never heard of it\n");
        owner.closeWriteChannel();
        owner.waitForFinished(3000);
        return false;
    }
    const auto other = snapshotAgainstPlainReads(board, png, runs);
    board->setContents({{{QStringLiteral("image/png"), png}}, {}});
    const auto ours = snapshotAgainstPlainReads(board, png, runs);
    owner.closeWriteChannel();
    owner.waitForFinished(3000);
    if (other.first < 0 || ours.first < 0)
        return false;
    std::printf("snapshot of a clipboard holding a %.1f MB PNG, %d runs\n", double(png.size()) / (1024 * 1024), runs);
    printSnapshotRow("another Qt application owns it", other);
    printSnapshotRow("put back by a capture (sent in chunks)", ours);
    return true;
}

} // namespace


int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], kPngOwnerFlag) == 0)
        return runPngOwner(argc, argv);
    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "bench_capture needs an X server (scripts/with-test-session)\n");
        return 1;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("com.vantrel.*=false"));
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 40;

    desktop::WindowManager windowManager;
    if (!windowManager.running()) {
        std::fprintf(stderr, "openbox did not start\n");
        return 1;
    }
    const QString text = QStringLiteral("a paragraph the user selected in a GTK 3 text field");
    desktop::ForeignApp zenity("zenity", {"--entry", "--title=bench", "--text=Words", "--entry-text=" + text});
    if (!zenity.waitForWindow("Zenity") || !zenity.waitForFocus()) {
        std::fprintf(stderr, "zenity did not come up\n");
        return 1;
    }

    testing::TestEnvironment world(false, testing::Desktop::X11);
    world.env().intervals.selectionCopyDeadline = Intervals{}.selectionCopyDeadline;
    world.env().intervals.selectionSnapshotDeadline = Intervals{}.selectionSnapshotDeadline;
    world.env().intervals.selectionLateCopyWatch = Intervals{}.selectionLateCopyWatch;
    QElapsedTimer clock;
    clock.start();
    auto *poster = world.env().adopt(new TimedKeyPoster(clock));
    world.env().platform.keyPoster = poster;
    platform::Pasteboard *board = world.env().platform.pasteboard;
    // The user's clipboard: something copied earlier, put back after every capture.
    board->setText(QStringLiteral("something the user copied earlier"));

    qint64 copiedAtNs = -1;
    QObject::connect(board, &platform::Pasteboard::changeCountChanged, [&] {
        if (poster->postedAtNs >= 0 && copiedAtNs < 0)
            copiedAtNs = clock.nsecsElapsed();
    });
    std::optional<QString> captured;
    qint64 capturedAtNs = -1;
    SelectionService *selection = world.services().desktop().selection();
    world.desktop().hotkeys()->registerShortcut({"bench", 40, 256 | 512, "⌘+⇧+K"}, [&] {
        [](SelectionService *from, std::optional<QString> *out, qint64 *at, const QElapsedTimer *c) -> QCoro::Task<> {
            *out = co_await from->currentSelection();
            *at = c->nsecsElapsed();
        }(selection, &captured, &capturedAtNs, &clock);
    });

    std::vector<double> total;
    std::vector<double> floor;
    std::vector<double> own;
    for (int i = 0; i < runs + 3; ++i) {
        captured.reset();
        poster->postedAtNs = copiedAtNs = capturedAtNs = -1;
        keyboard::press("Super_L");
        keyboard::press("Shift_L");
        const qint64 pressedAtNs = clock.nsecsElapsed();
        keyboard::press("k");
        const bool done = testing::waitUntil([&] { return captured.has_value(); }, 5000);
        keyboard::release("k");
        keyboard::release("Shift_L");
        keyboard::release("Super_L");
        if (!done || *captured != text || copiedAtNs < 0) {
            std::fprintf(stderr, "run %d: no capture (%s; keystroke %s, copy %s)\n", i,
                         qPrintable(captured.value_or("timed out")), poster->postedAtNs >= 0 ? "sent" : "not sent",
                         copiedAtNs >= 0 ? "seen" : "not seen");
            return 1;
        }
        // A human's pause between presses; also lets the restored clipboard settle.
        QTest::qWait(60);
        if (i < 3)
            continue; // warm-up
        total.push_back(double(capturedAtNs - pressedAtNs) / 1e6);
        floor.push_back(double(copiedAtNs - poster->postedAtNs) / 1e6);
        own.push_back(total.back() - floor.back());
    }

    std::printf("capture from a GTK 3 entry (zenity) under openbox, %d runs\n", runs);
    std::printf("  key press -> captured text             median %6.1f ms   p90 %6.1f ms\n", median(total), percentile90(total));
    std::printf("  copy keystroke -> application's copy   median %6.1f ms   p90 %6.1f ms   (the floor)\n",
                median(floor), percentile90(floor));
    std::printf("  capture's own share (difference)       median %6.1f ms   p90 %6.1f ms   (target: 20 ms)\n",
                median(own), percentile90(own));
    return largeClipboardRow(board, std::max(5, runs / 4)) ? 0 : 1;
}
