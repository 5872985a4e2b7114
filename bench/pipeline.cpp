// Cost of a complete prompt run against the in-process stand-in backend, next to the floor:
// the same four HTTP exchanges (preflight, generate, settle, history record) made directly
// with QNetworkAccessManager and no logic. Prints both medians, their ratio and peak RSS.
//
// Usage: bench_pipeline [runs]   (default 500)

#include "core/Console.h"
#include "core/Environment.h"
#include "core/Json.h"
#include "core/VersionManager.h"
#include "execution/PromptExecutionService.h"
#include "AccountTesting.h"
#include "StandInBilling.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QCoroNetworkReply>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vantrel;

namespace {

const QString prompt = QStringLiteral("Rewrite the following paragraph so that it reads clearly and keeps its meaning: "
                                      "the quarterly figures came in later than planned, but they show steady growth.");
const QString model = QStringLiteral("gemini-2.5-flash");
const QString shortcutId = QStringLiteral("bench-shortcut");

struct Floor {
    QNetworkAccessManager nam;
    QString base;
    QByteArray bearer;
    QByteArray email;

    QNetworkRequest request(const QString &path) const
    {
        QNetworkRequest r(QUrl(base + path));
        r.setRawHeader("Content-Type", "application/json");
        r.setRawHeader("Authorization", "Bearer " + bearer);
        const auto headers = VersionManager::getVersionHeaders();
        for (auto it = headers.cbegin(); it != headers.cend(); ++it)
            r.setRawHeader(it.key(), it.value());
        return r;
    }

    QCoro::Task<QByteArray> get(QString path)
    {
        QNetworkReply *reply = nam.get(request(path));
        co_await qCoro(reply).waitForFinished();
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        co_return answer;
    }

    // The list refresh a successful history write makes the history service send: not one
    // of the four exchanges, measured apart to show what it adds.
    QCoro::Task<void> refresh()
    {
        const QString path = QStringLiteral("/v2/prompt-history?limit=50");
        const QByteArray page = co_await get(path);
        QJsonDocument::fromJson(page);
    }

    QCoro::Task<QByteArray> post(QString path, QByteArray body)
    {
        QNetworkReply *reply = nam.post(request(path), body);
        co_await qCoro(reply).waitForFinished();
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        co_return answer;
    }

    // The four exchanges of a run with nothing but what the next one needs. Arguments are
    // named values: GCC 12 destroys temporaries inside a co_await expression twice.
    QCoro::Task<void> run()
    {
        const QString preflightPath = QStringLiteral("/v3/preflight");
        const QByteArray preflightBody = QByteArray(R"({"email":")") + email
            + R"(","sid":"bench-shortcut","model_id":"gemini-2.5-flash","expected_max_tokens":40})";
        const QByteArray preflight = co_await post(preflightPath, preflightBody);
        const QByteArray token = QJsonDocument::fromJson(preflight).object().value("request_token").toString().toUtf8();

        const QString generatePath = QStringLiteral("/v2/ai/generate");
        const QByteArray generateBody =
            QJsonDocument(QJsonObject{{"prompt", prompt}, {"model", model}, {"maxTokens", 2048}}).toJson(QJsonDocument::Compact);
        const QByteArray generated = co_await post(generatePath, generateBody);
        const QJsonObject answer = QJsonDocument::fromJson(generated).object();

        const QString settlePath = QStringLiteral("/v3/settle");
        const QByteArray settleBody = QByteArray(R"({"email":")") + email
            + R"(","sid":"bench-shortcut","model_id":"gemini-2.5-flash","tokens_in":40,"tokens_out":30,"request_id":")"
            + answer.value("requestId").toString().toUtf8() + R"(","request_token":")" + token + R"("})";
        co_await post(settlePath, settleBody);

        const QString historyPath = QStringLiteral("/v2/prompt-history");
        const QByteArray historyBody =
            QJsonDocument(QJsonObject{{"shortcutId", shortcutId}, {"inputText", prompt}, {"outputText", answer.value("text")},
                                      {"status", "success"}, {"model", model}, {"creditsCharged", 1.0},
                                      {"tokensInput", 40}, {"tokensOutput", 30}})
                .toJson(QJsonDocument::Compact);
        co_await post(historyPath, historyBody);
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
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

    auto *service = PromptExecutionService::shared();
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
