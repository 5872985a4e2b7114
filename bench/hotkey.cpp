// Time from the shortcut's key press to the answer's text shown in the result window, the
// whole road in one process on the X server: the application in front (a helper process)
// holds selected text, XTest presses the shortcut, the real X11 layers capture the text, the
// pipeline runs against the in-process stand-in backend (answering at once) and the window
// paints the answer. Next to it the floor, measured in the same runs: the helper's own time
// from the copy keystroke to its copy reaching the clipboard, plus the four HTTP exchanges of
// a run made bare (bench_pipeline's floor). The stand-in answers from a thread of its own, as a
// server on another machine does: its answers do not queue behind the window's painting, and
// the window's painting is not hidden behind the network either (it counts when it holds the
// road up). Both sides wait in a real event loop: the road for the window's signal, the floor
// for its own exchanges. Prints both medians, their difference, the road's stages next to the
// floor's, and the peak RSS after the runs. Needs an X server:
//   ./scripts/with-test-session build/bench/bench_hotkey [runs]   (default 50)

#include "account/FirebaseAuthManager.h"
#include "account/AccountServices.h"
#include "account/FirebaseUser.h"
#include "app/AppServices.h"
#include "core/Console.h"
#include "core/platform/HotKeyCenter.h"
#include "core/platform/KeyPoster.h"
#include "core/platform/Pasteboard.h"
#include "platform/x11/X11KeyPoster.h"
#include "ui/result/AIResultWindow.h"
#include "ui/result/AIResultWindowController.h"
#include "ui/result/ResultWindowPresenter.h"
#include "FrontApplication.h"
#include "Percentiles.h"
#include "PipelineFloor.h"
#include "StandInBilling.h"
#include "StandInGeneration.h"
#include "TextActionRig.h"
#include "TimedKeyPoster.h"
#include "X11Keyboard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vantrel;
using namespace vantrel::testing;
using bench::percentile90;
using bench::TimedKeyPoster;

namespace {

const QString kSelection = QStringLiteral("the quarterly figures came in later than planned, but they show steady growth");

// Serves the stand-in from a thread of its own while it lives; hands it back to the thread
// that made it before it goes, so that it ends where it was made.
class BackendThread
{
public:
    explicit BackendThread(QObject *backend)
        : m_backend(backend)
        , m_home(backend->thread())
    {
        m_thread.start();
        backend->moveToThread(&m_thread);
    }
    ~BackendThread()
    {
        QMetaObject::invokeMethod(m_backend, [this] { m_backend->moveToThread(m_home); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

private:
    QObject *m_backend;
    QThread *m_home;
    QThread m_thread;
};

int fail(const char *what)
{
    std::fprintf(stderr, "bench_hotkey: %s\n", what);
    return 1;
}

// Runs the event loop until `done` says so after an event, or the time is up. The loop sleeps
// in the dispatcher until something happens: no polling stands between an event and its check.
bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    // Conditions outside this process (the X server's focus) change without an event of ours.
    QTimer recheck;
    QObject::connect(&recheck, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    recheck.start(2);
    while (!done() && deadline.isActive())
        loop.exec();
    return done();
}

// Fires `seen` once per event of `type` on `watched`, while armed.
class EventMark : public QObject
{
public:
    EventMark(QEvent::Type type, std::function<void()> seen)
        : m_type(type)
        , m_seen(std::move(seen))
    {
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type && m_seen)
            m_seen();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

struct Stage {
    const char *name;
    std::vector<double> ms{};
};

} // namespace

int main(int argc, char **argv)
{
    if (FrontApplication::isRequested(argc, argv))
        return FrontApplication::run(argc, argv);
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return fail("needs an X server (scripts/with-test-session)");
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 50;
    // Console lines and log channels would only measure the terminal.
    Console::setSink([](const QString &) {});
    QLoggingCategory::setFilterRules(QStringLiteral("com.vantrel.*=false\nqt.*=false"));

    FrontApplication front(kSelection);
    if (!front.waitReady() || !front.ownClipboard())
        return fail("the helper application did not come up");

    QElapsedTimer clock;
    clock.start();
    TimedKeyPoster *poster = nullptr;
    TextActionRig rig(Desktop::X11, [&](TestEnvironment &world) {
        // The road's own timings, as the application has them.
        Intervals &intervals = world.env().intervals;
        intervals.selectionCopyDeadline = Intervals{}.selectionCopyDeadline;
        intervals.selectionSnapshotDeadline = Intervals{}.selectionSnapshotDeadline;
        intervals.selectionLateCopyWatch = Intervals{}.selectionLateCopyWatch;
        poster = world.env().adopt(new TimedKeyPoster(clock));
        world.env().platform.keyPoster = poster;
    });
    platform::Pasteboard *board = rig.world().env().platform.pasteboard;

    rig.world().backend().module<StandInBilling>().wallet(rig.userId()).permanent = 1000000000;
    rig.add("Fix grammar", "⌘+K");
    if (!rig.registerAll())
        return fail("the shortcut was not registered");

    const auto user = rig.services().account().auth()->currentUser();
    bench::Floor floor;
    floor.base = rig.world().backend().baseUrl().toString();
    floor.bearer = user ? user->idToken.value_or(QString()).toUtf8() : QByteArray();
    floor.email = user ? user->email.toUtf8() : QByteArray();

    // Each run's marks, in ns since the clock started; -1 until the stage is reached.
    qint64 copiedAtNs = -1;
    qint64 seenAtNs = -1;
    std::atomic<qint64> requestAtNs{-1};
    qint64 openedAtNs = -1;
    qint64 windowPaintedAtNs = -1;
    qint64 deliveredAtNs = -1;
    qint64 shownAtNs = -1;
    QString shown;
    QEventLoop *waiting = nullptr;
    QObject::connect(board, &platform::Pasteboard::changeCountChanged, [&] {
        if (poster->postedAtNs >= 0 && copiedAtNs < 0)
            copiedAtNs = clock.nsecsElapsed();
    });
    QObject::connect(rig.world().env().platform.hotKeys, &platform::HotKeyCenter::hotKeyPressed, [&] {
        if (seenAtNs < 0)
            seenAtNs = clock.nsecsElapsed();
    });
    // The stand-in hears the run's first request on its own thread: that request has left.
    QObject::connect(
        &rig.world().backend(), &StandInBackend::requestRecorded, &rig.world().backend(),
        [&](const QByteArray &, const QByteArray &target) {
            qint64 unset = -1;
            if (target.contains("/v3/preflight"))
                requestAtNs.compare_exchange_strong(unset, clock.nsecsElapsed());
        },
        Qt::DirectConnection);
    EventMark painted(QEvent::Paint, [&] {
        if (openedAtNs >= 0 && windowPaintedAtNs < 0)
            windowPaintedAtNs = clock.nsecsElapsed();
    });
    QObject::connect(rig.presenter(), &ResultWindowPresenter::resultWindowOpened, [&](AIResultWindowController *window) {
        openedAtNs = clock.nsecsElapsed();
        AIResultWindow *content = window->content();
        content->removeEventFilter(&painted);
        content->installEventFilter(&painted);
        QObject::disconnect(content, &AIResultWindow::firstAnswerShown, nullptr, nullptr);
        QObject::connect(content, &AIResultWindow::firstAnswerShown, content, [&, content] {
            deliveredAtNs = clock.nsecsElapsed();
            // Shown means painted: the window draws the answer before the clock stops.
            content->window()->repaint();
            shownAtNs = clock.nsecsElapsed();
            shown = content->firstAnswer();
            if (waiting)
                waiting->quit();
        });
    });

    // Nothing below touches the stand-in but over HTTP.
    BackendThread serving(&rig.world().backend());

    const QString expected = StandInGeneration::answerFor(QStringLiteral("Fix this:\n\n") + kSelection);
    std::vector<double> road;
    std::vector<double> copyFloor;
    std::vector<double> pipelineFloor;
    std::vector<double> floorSum;
    // The road's stages, each from the key press.
    std::vector<Stage> stages{{"hot key seen"},     {"copy keystroke"}, {"copy"},
                              {"request sent"},     {"window painted"}, {"answer painted"}};
    const int warmUp = 3;
    for (int i = 0; i < runs + warmUp; ++i) {
        poster->postedAtNs = copiedAtNs = seenAtNs = openedAtNs = windowPaintedAtNs = deliveredAtNs = shownAtNs = -1;
        requestAtNs = -1;
        shown.clear();
        const qint64 pressedAtNs = clock.nsecsElapsed();
        keyboard::chord({"Super_L"}, "k");
        {
            QEventLoop loop;
            waiting = &loop;
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            if (shownAtNs < 0)
                loop.exec();
            waiting = nullptr;
        }
        if (shownAtNs < 0 || shown != expected || copiedAtNs < 0)
            return fail(qPrintable(QStringLiteral("run %1: no answer shown (%2)").arg(i).arg(shown)));
        const double roadMs = double(shownAtNs - pressedAtNs) / 1e6;
        const double copyMs = double(copiedAtNs - poster->postedAtNs) / 1e6;
        const qint64 marks[] = {seenAtNs, poster->postedAtNs, copiedAtNs, requestAtNs.load(), windowPaintedAtNs, shownAtNs};

        // The window closes and the user's application has the keyboard again before the next press.
        if (AIResultWindowController *window = rig.window())
            window->close();
        if (!runUntil([&] { return !rig.window() && keyboard::focusedWindow() == front.windowId(); }, 5000))
            return fail("the keyboard did not go back to the helper application");

        QElapsedTimer bare;
        bare.start();
        QCoro::waitFor(floor.run());
        const double pipelineMs = double(bare.nsecsElapsed()) / 1e6;
        if (i < warmUp)
            continue;
        road.push_back(roadMs);
        copyFloor.push_back(copyMs);
        pipelineFloor.push_back(pipelineMs);
        floorSum.push_back(copyMs + pipelineMs);
        for (std::size_t k = 0; k < stages.size(); ++k)
            stages[k].ms.push_back(marks[k] >= 0 ? double(marks[k] - pressedAtNs) / 1e6 : -1.0);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    const double roadMedian = bench::median(road);
    const double floorMedian = bench::median(floorSum);
    std::printf("hot key -> answer shown in the result window, %d runs (stand-in answering at once)\n", runs);
    std::printf("  key press -> answer painted          median %7.1f ms   p90 %7.1f ms\n", roadMedian, percentile90(road));
    std::printf("  floor (copy + bare pipeline)         median %7.1f ms   p90 %7.1f ms\n", floorMedian,
                percentile90(floorSum));
    std::printf("    helper's copy keystroke -> copy    median %7.1f ms\n", bench::median(copyFloor));
    std::printf("    bare pipeline (4 exchanges)        median %7.1f ms\n", bench::median(pipelineFloor));
    // The floor's stages on the same scale: the road's own copy keystroke, the helper's copy
    // time after it, then the bare exchanges after that copy (the request leaves at once).
    const double keystroke = bench::median(stages[1].ms);
    const double floorCopy = keystroke + bench::median(copyFloor);
    const double floorStages[] = {-1.0, keystroke, floorCopy, floorCopy, -1.0, floorCopy + bench::median(pipelineFloor)};
    std::printf("  stages from the key press (medians)   road       floor\n");
    for (std::size_t k = 0; k < stages.size(); ++k) {
        const double roadStage = bench::median(stages[k].ms);
        if (floorStages[k] >= 0)
            std::printf("    %-18s               %7.1f ms %7.1f ms\n", stages[k].name, roadStage, floorStages[k]);
        else
            std::printf("    %-18s               %7.1f ms       -\n", stages[k].name, roadStage);
    }
    std::printf("  difference (median - floor)          %7.1f ms   (target: at most 20 ms)\n", roadMedian - floorMedian);
    std::printf("  peak RSS after the runs              %ld KiB\n", usage.ru_maxrss);
    return 0;
}
