// Time from process start to the first window shown, for Vantrel (the test build, pointed at
// the in-process stand-in backend) and for a bare Qt Widgets program that shows one empty
// window (the floor). "Shown" is the X server's MapNotify of the program's first top-level
// window, watched on the root window, so both are measured the same way. Runs alternate
// between the two so both see the same machine load. Prints both medians and their ratio.
//
// Usage (under an X server without a window manager, e.g. scripts/with-test-session):
//   bench_startup [runs]   (default 20)

#include "Percentiles.h"
#include "StandInBackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Watcher {
    xcb_connection_t *connection = nullptr;

    bool open()
    {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection))
            return false;
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
        return true;
    }
    void drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection))
            free(event);
    }
    // True at the first top-level map since the last drain.
    bool mapped()
    {
        bool seen = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            if ((event->response_type & ~0x80) == XCB_MAP_NOTIFY)
                seen = true;
            free(event);
        }
        return seen;
    }
};

// One start: milliseconds from starting the process to its first window's map; -1 on failure.
double timeToFirstWindow(Watcher &watcher, const QString &program, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    watcher.drain();
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    double elapsed = -1;
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (watcher.mapped()) {
            elapsed = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
        if (process.state() == QProcess::NotRunning)
            break;
        // Keep the stand-in answering while we wait.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return elapsed;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

    vantrel::testing::StandInBackend backend;
    if (!backend.start()) {
        std::fprintf(stderr, "bench_startup: the stand-in backend did not start\n");
        return 1;
    }
    Watcher watcher;
    if (!watcher.open()) {
        std::fprintf(stderr, "bench_startup: no X server (run it under scripts/with-test-session)\n");
        return 1;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("VANTREL_STANDIN_BACKEND"), backend.baseUrl().toString());

    std::vector<double> floor;
    std::vector<double> vantrel;
    for (int i = 0; i < runs; ++i) {
        const double f = timeToFirstWindow(watcher, QStringLiteral(VANTREL_STARTUP_FLOOR), environment);
        const double v = timeToFirstWindow(watcher, QStringLiteral(VANTREL_STANDIN_APP), environment);
        if (f < 0 || v < 0) {
            std::fprintf(stderr, "bench_startup: run %d showed no window\n", i + 1);
            return 1;
        }
        floor.push_back(f);
        vantrel.push_back(v);
    }
    const double floorMedian = bench::median(floor);
    const double vantrelMedian = bench::median(vantrel);
    std::printf("startup: %d runs each, time from process start to the first window shown\n", runs);
    std::printf("  floor (bare Qt Widgets window): median %.1f ms\n", floorMedian);
    std::printf("  vantrel:                        median %.1f ms\n", vantrelMedian);
    std::printf("  ratio: %.2fx (target <= 1.5x)\n", vantrelMedian / floorMedian);
    return 0;
}
