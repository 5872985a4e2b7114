// Time from the shortcut's key press to the captured text, with a real GTK 3 application
// (zenity's entry) under a window manager, next to the floor: the time the application
// itself takes from the copy keystroke to its copy reaching the clipboard. Prints the
// medians and the capture's own share (the difference). Needs an X server: run it as
//   ./scripts/with-test-session build/bench/bench_capture [runs]   (default 40)

#include "app/HotkeyManager.h"
#include "app/SelectionService.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/Pasteboard.h"
#include "Percentiles.h"
#include "TestEnvironment.h"
#include "TimedKeyPoster.h"
#include "X11Desktop.h"
#include "X11Keyboard.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vantrel;
using namespace bench;


int main(int argc, char **argv)
{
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
    HotkeyManager::shared()->registerShortcut({"bench", 40, 256 | 512, "⌘+⇧+K"}, [&] {
        [](std::optional<QString> *out, qint64 *at, const QElapsedTimer *c) -> QCoro::Task<> {
            *out = co_await SelectionService::currentSelection();
            *at = c->nsecsElapsed();
        }(&captured, &capturedAtNs, &clock);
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
    return 0;
}
