#include "billing/AnalyticsClient.h"
#include "core/AppError.h"
#include "core/Console.h"
#include "StandInBilling.h"
#include "TestEnvironment.h"

#include <QtTest>

using namespace vantrel;
using namespace vantrel::testing;

class AnalyticsClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signedOutFailsBeforeReturning();
};

void AnalyticsClientTest::signedOutFailsBeforeReturning()
{
    TestEnvironment world;
    ConsoleCapture console;
    std::optional<Result<AnalyticsClient::ExecutionStats>> outcome;
    AnalyticsClient::shared()->getExecutionStats([&](Result<AnalyticsClient::ExecutionStats> r) { outcome.emplace(r); });
    QVERIFY(outcome);
    QVERIFY(!outcome->isSuccess());
    try {
        outcome->value();
        QFAIL("expected an error");
    } catch (const AppError &e) {
        QCOMPARE(e.kind(), AppError::Kind::AuthenticationFailed);
        QCOMPARE(e.errorDescription(), QStringLiteral("No authenticated user"));
    }
    QVERIFY(console.contains(QStringLiteral("AnalyticsClient: No authenticated user")));
    QCOMPARE(world.backend().requests().size(), 0);

    // The awaitable twin sees the result that is already there.
    QVERIFY_THROWS_EXCEPTION(AppError, await(AnalyticsClient::shared()->getExecutionStats()));
}

QTEST_GUILESS_MAIN(AnalyticsClientTest)
#include "tst_analytics_client.moc"
