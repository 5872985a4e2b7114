// Time from process start to the first window shown, for Vantrel (the test build, pointed at
// the in-process stand-in backend) and for a bare Qt Widgets program that shows one empty
// window (the floor). "Shown" is the X server's MapNotify of the program's first top-level
// window, watched on the root window, so both are measured the same way. Runs alternate
// between the two so both see the same machine load, after one discarded pair that warms the
// caches for both. Prints both medians, their ratio, and the spread of the pairs' ratios.
//
// While a program starts, this process sleeps until the X server or the stand-in has something
// for it: a waiting loop that kept a processor busy would take it from the program measured.
//
// Usage (under an X server without a window manager, e.g. scripts/with-test-session):
//   bench_startup [runs]   (default 40)

#include "Percentiles.h"
#include "StandInBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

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
    QEventLoop loop;
    QSocketNotifier x11(xcb_get_file_descriptor(watcher.connection), QSocketNotifier::Read);
    QElapsedTimer clock;
    double elapsed = -1;
    QObject::connect(&x11, &QSocketNotifier::activated, &loop, [&] {
        if (watcher.mapped()) {
            elapsed = double(clock.nsecsElapsed()) / 1e6;
            loop.quit();
        }
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    clock.start();
    process.start(program, {});
    // The stand-in answers from this loop too.
    loop.exec();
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
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 40;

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
    std::vector<double> ratios;
    for (int i = -1; i < runs; ++i) {
        const double f = timeToFirstWindow(watcher, QStringLiteral(VANTREL_STARTUP_FLOOR), environment);
        const double v = timeToFirstWindow(watcher, QStringLiteral(VANTREL_STANDIN_APP), environment);
        if (f < 0 || v < 0) {
            std::fprintf(stderr, "bench_startup: run %d showed no window\n", i + 1);
            return 1;
        }
        if (i < 0)
            continue; // the warm-up pair
        floor.push_back(f);
        vantrel.push_back(v);
        ratios.push_back(v / f);
    }
    const double floorMedian = bench::median(floor);
    const double vantrelMedian = bench::median(vantrel);
    std::sort(ratios.begin(), ratios.end());
    std::printf("startup: %d runs each, time from process start to the first window shown\n", runs);
    std::printf("  floor (bare Qt Widgets window): median %.1f ms\n", floorMedian);
    std::printf("  vantrel:                        median %.1f ms\n", vantrelMedian);
    std::printf("  ratio: %.2fx (target <= 1.5x)\n", vantrelMedian / floorMedian);
    std::printf("  pairs' ratios: quartiles %.2fx %.2fx %.2fx\n", ratios[ratios.size() / 4], bench::median(ratios),
                ratios[ratios.size() * 3 / 4]);
    return 0;
}
