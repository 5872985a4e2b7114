// Time from the shortcut's key press to the answer's text shown in the result window, the
// whole road in one process on the X server: the application in front (a helper process)
// holds selected text, XTest presses the shortcut, the real X11 layers capture the text, the
// pipeline runs against the in-process stand-in backend (answering at once) and the window
// paints the answer. Next to it the floor, measured in the same runs: the helper's own time
// from the copy keystroke to its copy reaching the clipboard, plus the four HTTP exchanges of
// a run made bare (bench_pipeline's floor). The stand-in answers from a thread of its own, as a
// server on another machine does: its answers do not queue behind the window's painting, and
// the window's painting is not hidden behind the network either (it counts when it holds the
// road up). Prints both medians, their difference, where the road's time goes and the peak RSS
// after the runs. Needs an X server:
//   ./scripts/with-test-session build/bench/bench_hotkey [runs]   (default 50)

#include "account/FirebaseAuthManager.h"
#include "account/FirebaseUser.h"
#include "app/AppServices.h"
#include "core/Console.h"
#include "platform/KeyPoster.h"
#include "platform/Pasteboard.h"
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
#include <QLoggingCategory>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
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

    TextActionRig rig(Desktop::X11);
    // The road's own timings, as the application has them.
    Intervals &intervals = rig.world().env().intervals;
    intervals.selectionCopyDeadline = Intervals{}.selectionCopyDeadline;
    intervals.selectionSnapshotDeadline = Intervals{}.selectionSnapshotDeadline;
    intervals.selectionLateCopyWatch = Intervals{}.selectionLateCopyWatch;
    QElapsedTimer clock;
    clock.start();
    auto *poster = rig.world().env().adopt(new TimedKeyPoster(clock));
    rig.world().env().platform.keyPoster = poster;
    platform::Pasteboard *board = rig.world().env().platform.pasteboard;

    rig.world().backend().module<StandInBilling>().wallet(rig.userId()).permanent = 1000000000;
    rig.add("Fix grammar", "⌘+K");
    if (!rig.registerAll())
        return fail("the shortcut was not registered");

    const auto user = rig.services().auth()->currentUser();
    bench::Floor floor;
    floor.base = rig.world().backend().baseUrl().toString();
    floor.bearer = user ? user->idToken.value_or(QString()).toUtf8() : QByteArray();
    floor.email = user ? user->email.toUtf8() : QByteArray();

    qint64 copiedAtNs = -1;
    QObject::connect(board, &platform::Pasteboard::changeCountChanged, [&] {
        if (poster->postedAtNs >= 0 && copiedAtNs < 0)
            copiedAtNs = clock.nsecsElapsed();
    });
    qint64 shownAtNs = -1;
    qint64 openedAtNs = -1;
    qint64 deliveredAtNs = -1;
    QString shown;
    // Where the time goes: up to the copy, the rest of the capture and the window's opening,
    // the run up to the answer's delivery, and the painting.
    QObject::connect(rig.presenter(), &ResultWindowPresenter::resultWindowOpened, [&](AIResultWindowController *window) {
        openedAtNs = clock.nsecsElapsed();
        AIResultWindow *content = window->content();
        QObject::connect(content, &AIResultWindow::firstAnswerShown, content, [&, content] {
            deliveredAtNs = clock.nsecsElapsed();
            // Shown means painted: the window draws the answer before the clock stops.
            content->window()->repaint();
            shownAtNs = clock.nsecsElapsed();
            shown = content->firstAnswer();
        });
    });

    // Nothing below touches the stand-in but over HTTP.
    BackendThread serving(&rig.world().backend());

    const QString expected = StandInGeneration::answerFor(QStringLiteral("Fix this:\n\n") + kSelection);
    std::vector<double> road;
    std::vector<double> copyFloor;
    std::vector<double> pipelineFloor;
    std::vector<double> floorSum;
    std::vector<double> toCopyMs;
    std::vector<double> openingMs;
    std::vector<double> runMs;
    std::vector<double> paintMs;
    const int warmUp = 3;
    for (int i = 0; i < runs + warmUp; ++i) {
        poster->postedAtNs = copiedAtNs = shownAtNs = deliveredAtNs = openedAtNs = -1;
        shown.clear();
        const qint64 pressedAtNs = clock.nsecsElapsed();
        keyboard::chord({"Super_L"}, "k");
        if (!waitUntil([&] { return shownAtNs >= 0; }, 10000) || shown != expected || copiedAtNs < 0)
            return fail(qPrintable(QStringLiteral("run %1: no answer shown (%2)").arg(i).arg(shown)));
        const double roadMs = double(shownAtNs - pressedAtNs) / 1e6;
        const double copyMs = double(copiedAtNs - poster->postedAtNs) / 1e6;

        // The window closes and the user's application has the keyboard again before the next press.
        if (AIResultWindowController *window = rig.window())
            window->close();
        if (!waitUntil([&] { return !rig.window() && keyboard::focusedWindow() == front.windowId(); }))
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
        toCopyMs.push_back(double(copiedAtNs - pressedAtNs) / 1e6);
        openingMs.push_back(double(openedAtNs - copiedAtNs) / 1e6);
        runMs.push_back(double(deliveredAtNs - openedAtNs) / 1e6);
        paintMs.push_back(double(shownAtNs - deliveredAtNs) / 1e6);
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
    std::printf("  where the road's time goes:\n");
    std::printf("    press -> the helper's copy          median %7.1f ms\n", bench::median(toCopyMs));
    std::printf("    copy -> result window open          median %7.1f ms\n", bench::median(openingMs));
    std::printf("    window open -> answer delivered     median %7.1f ms\n", bench::median(runMs));
    std::printf("    answer delivered -> painted         median %7.1f ms\n", bench::median(paintMs));
    std::printf("  difference (median - floor)          %7.1f ms   (target: at most 30 ms)\n", roadMedian - floorMedian);
    std::printf("  peak RSS after the runs              %ld KiB\n", usage.ru_maxrss);
    return 0;
}
