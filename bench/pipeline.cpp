// Cost of a complete prompt run against the in-process stand-in backend, next to the floor:
// the same four HTTP exchanges (preflight, generate, settle, history record) made directly
// with QNetworkAccessManager and no logic. Prints both medians, their ratio, the stages of
// both (from the moments the stand-in receives each request) and peak RSS.
//
// Usage: bench_pipeline [runs] [pipeline|floor]   (default 500 runs of both; naming one side
// runs only that one, for a profiler)

#include "app/AppServices.h"
#include "core/Console.h"
#include "core/Environment.h"
#include "execution/ExecutionServices.h"
#include "execution/PromptExecutionService.h"
#include "AccountTesting.h"
#include "PipelineFloor.h"
#include "StandInBilling.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

using namespace vantrel;
using namespace bench;

namespace {

// A run's road, cut where the stand-in receives each of its requests.
constexpr std::array<const char *, 6> stageNames = {
    "start -> preflight received", "preflight -> generate received", "generate -> settle received",
    "settle -> history write received", "history write -> list refresh received", "list refresh -> run returned"};
constexpr size_t stageCount = stageNames.size();

// Times since the run started at which the stand-in received the run's requests, in order.
struct StageClock {
    QElapsedTimer timer;
    std::vector<double> marksUs;

    void start()
    {
        marksUs.clear();
        timer.start();
    }
    void mark() { marksUs.push_back(double(timer.nsecsElapsed()) / 1000.0); }
    double nowUs() const { return double(timer.nsecsElapsed()) / 1000.0; }
};

// The stages of one run from its marks: every request of the run, then the end. A run that
// did not send five requests (it failed) gives none.
bool addStages(const std::vector<double> &marksUs, double endUs, std::array<std::vector<double>, stageCount> &stages)
{
    if (marksUs.size() != stageCount - 1)
        return false;
    double previous = 0;
    for (size_t i = 0; i < stageCount; ++i) {
        const double at = i < marksUs.size() ? marksUs[i] : endUs;
        stages[i].push_back(at - previous);
        previous = at;
    }
    return true;
}

// CPU time of the whole process (every thread: the stand-in's, the network thread's), which
// a loaded machine does not stretch the way it stretches wall time.
double processCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 500;

    // Console lines and log channels would only measure the terminal.
    Console::setSink([](const QString &) {});
    QLoggingCategory::setFilterRules(QStringLiteral("com.vantrel.app.*=false\nqt.*=false"));

    testing::TestEnvironment world;
    const FirebaseUser user = testing::signInTestUser(world);
    world.backend().module<testing::StandInBilling>().wallet(user.userId).permanent = 1000000000;

    Floor floor;
    floor.base = world.backend().baseUrl().toString();
    floor.bearer = user.idToken.value_or(QString()).toUtf8();
    floor.email = user.email.toUtf8();

    auto *service = world.services().execution().promptExecution();
    // Warm up both paths (connections, first allocations).
    for (int i = 0; i < 5; ++i) {
        QCoro::waitFor(service->execute(prompt, model, shortcutId, 2048));
        QCoro::waitFor(floor.run());
    }
    world.backend().clearRequests();

    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    const bool runPipeline = only != "floor";
    const bool runFloor = only != "pipeline";
    StageClock clock;
    QObject::connect(&world.backend(), &testing::StandInBackend::requestRecorded, &app,
                     [&clock](const QByteArray &, const QByteArray &) { clock.mark(); });
    std::array<std::vector<double>, stageCount> pipelineStages;
    std::array<std::vector<double>, stageCount> floorStages;

    std::vector<double> pipelineUs;
    std::vector<double> floorUs;
    std::vector<double> refreshUs;
    std::vector<double> pipelineCpuUs;
    std::vector<double> floorCpuUs;
    std::vector<double> runRatios;
    pipelineUs.reserve(size_t(runs));
    floorUs.reserve(size_t(runs));
    refreshUs.reserve(size_t(runs));
    int failures = 0;
    // Interleaved, so both see the same growth of the stand-in's stored history.
    for (int i = 0; i < runs; ++i) {
        if (runPipeline) {
            const double cpuBefore = processCpuUs();
            clock.start();
            try {
                QCoro::waitFor(service->execute(prompt, model, shortcutId, 2048));
            } catch (const Error &e) {
                ++failures;
                std::fprintf(stderr, "run %d failed: %s\n", i, qPrintable(e.errorDescription()));
            }
            const double us = clock.nowUs();
            pipelineUs.push_back(us);
            pipelineCpuUs.push_back(processCpuUs() - cpuBefore);
            addStages(clock.marksUs, us, pipelineStages);
        }
        if (!runFloor)
            continue;

        const double floorCpuBefore = processCpuUs();
        clock.start();
        QCoro::waitFor(floor.run());
        const double runUs = clock.nowUs();
        floorUs.push_back(runUs);
        std::vector<double> marks = clock.marksUs;

        // The refresh's stages continue the run's, as if it had been sent at the run's end.
        clock.start();
        QCoro::waitFor(floor.refresh());
        const double listUs = clock.nowUs();
        refreshUs.push_back(listUs);
        floorCpuUs.push_back(processCpuUs() - floorCpuBefore);
        if (runPipeline)
            runRatios.push_back(pipelineUs.back() / (runUs + listUs));
        for (double mark : clock.marksUs)
            marks.push_back(runUs + mark);
        addStages(marks, runUs + listUs, floorStages);
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double pipeline = median(pipelineUs);
    const double bare = median(floorUs);
    std::printf("runs:              %d (%d failed)\n", runs, failures);
    std::printf("pipeline median:   %.1f us\n", pipeline);
    std::printf("floor median:      %.1f us\n", bare);
    std::printf("ratio:             %.2fx\n", pipeline / bare);
    const double withRefresh = bare + median(refreshUs);
    std::printf("list refresh:      %.1f us (median of the history service's follow-up GET)\n", median(refreshUs));
    std::printf("ratio incl. refresh: %.2fx (pipeline vs floor + list refresh)\n", pipeline / withRefresh);
    std::printf("  median of the runs' own ratios: %.2fx\n", median(runRatios));
    std::printf("  process CPU per run: pipeline %.1f us, floor + list refresh %.1f us, ratio %.2fx\n",
                median(pipelineCpuUs), median(floorCpuUs), median(pipelineCpuUs) / median(floorCpuUs));
    std::printf("\nstage medians (us)                         pipeline     floor   difference\n");
    for (size_t i = 0; i < stageCount; ++i) {
        const double road = median(pipelineStages[i]);
        const double bareStage = median(floorStages[i]);
        std::printf("  %-40s %9.1f %9.1f %+10.1f\n", stageNames[i], road, bareStage, road - bareStage);
    }
    std::printf("  (the floor's list refresh counted as sent when its run returned)\n");
    std::printf("peak RSS:          %ld KiB\n", usage.ru_maxrss);
    return failures == 0 ? 0 : 1;
}
