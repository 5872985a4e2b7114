// Cost of a complete prompt run against the in-process stand-in backend, next to the floor:
// the same four HTTP exchanges (preflight, generate, settle, history record) made directly
// with QNetworkAccessManager and no logic. Prints both medians, their ratio and peak RSS.
//
// Usage: bench_pipeline [runs]   (default 500)

#include "app/AppServices.h"
#include "core/Console.h"
#include "core/Environment.h"
#include "execution/PromptExecutionService.h"
#include "AccountTesting.h"
#include "PipelineFloor.h"
#include "StandInBilling.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vantrel;
using namespace bench;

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

    auto *service = world.services().execution();
    // Warm up both paths (connections, first allocations).
    for (int i = 0; i < 5; ++i) {
        QCoro::waitFor(service->execute(prompt, model, shortcutId, 2048));
        QCoro::waitFor(floor.run());
    }
    world.backend().clearRequests();

    std::vector<double> pipelineUs;
    std::vector<double> floorUs;
    std::vector<double> refreshUs;
    pipelineUs.reserve(size_t(runs));
    floorUs.reserve(size_t(runs));
    int failures = 0;
    QElapsedTimer timer;
    // Interleaved, so both see the same growth of the stand-in's stored history.
    for (int i = 0; i < runs; ++i) {
        timer.start();
        try {
            QCoro::waitFor(service->execute(prompt, model, shortcutId, 2048));
        } catch (const Error &e) {
            ++failures;
            std::fprintf(stderr, "run %d failed: %s\n", i, qPrintable(e.errorDescription()));
        }
        pipelineUs.push_back(double(timer.nsecsElapsed()) / 1000.0);

        timer.start();
        QCoro::waitFor(floor.run());
        floorUs.push_back(double(timer.nsecsElapsed()) / 1000.0);

        timer.start();
        QCoro::waitFor(floor.refresh());
        refreshUs.push_back(double(timer.nsecsElapsed()) / 1000.0);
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
    std::printf("peak RSS:          %ld KiB\n", usage.ru_maxrss);
    return failures == 0 ? 0 : 1;
}
