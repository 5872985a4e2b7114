#include "AccountTesting.h"
#include "CompletionTesting.h"
#include "StandInBilling.h"
#include "TestEnvironment.h"

#include "account/FirebaseAuthManager.h"
#include "account/KeychainManager.h"
#include "billing/AnalyticsClient.h"
#include "core/AppError.h"
#include "core/Console.h"

#include <QTest>

// Declared so that RouteOverride can be a QTest data column in failures_data.
Q_DECLARE_METATYPE(vantrel::testing::RouteOverride)

using namespace vantrel;
using namespace vantrel::testing;
using Stats = AnalyticsClient::ExecutionStats;

namespace {
// Runs the completion form. The returned Outcome holds the result and, in beforeReturn, whether
// the completion came before getExecutionStats returned.
std::shared_ptr<Outcome<Stats>> requestStats(TestEnvironment &world)
{
    return run<Stats>([&world](Completion<Stats> done) { world.content().analytics()->getExecutionStats(std::move(done)); });
}

// The short form of the route, as requestsTo and countOf take it; the backend logs the full target
// with the /vantrel-api prefix.
const QString route = QStringLiteral("/v3/analytics/usage");
}

class AnalyticsClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signedOutFailsBeforeReturning();
    void countersAreCopiedFromTheAnswer();
    void versionHeaderOnlyWithAVersion();
    void failures_data();
    void failures();
    void tokenFailureIsABackendError();
    void awaitedCallEndsWhenItsClientGoes();
};

void AnalyticsClientTest::signedOutFailsBeforeReturning()
{
    TestEnvironment world;
    ConsoleCapture console;
    const auto out = requestStats(world);
    QVERIFY(out->beforeReturn);
    const auto [kind, text] = failureOf(*out->result);
    QCOMPARE(kind, AppError::Kind::AuthenticationFailed);
    QCOMPARE(text, QStringLiteral("No authenticated user"));
    QVERIFY(console.contains(QStringLiteral("AnalyticsClient: No authenticated user")));
    // A missing user is caught before any request, so the backend sees nothing.
    QCOMPARE(world.backend().requests().size(), 0);

    // The awaitable form takes the result that is already there.
    QVERIFY_THROWS_EXCEPTION(AppError, await(world.content().analytics()->getExecutionStats()));
}

void AnalyticsClientTest::countersAreCopiedFromTheAnswer()
{
    TestEnvironment world;
    const FirebaseUser user = signInTestUser(world);
    auto &figures = world.backend().module<StandInBilling>().analytics(user.userId);
    figures.shortcutsExecutedToday = 4;
    figures.totalShortcutsExecuted = 17;
    // Cleared after signing in, so that sign-in's own requests do not count as the one statistics
    // request.
    world.backend().clearRequests();

    const auto out = requestStats(world);
    QVERIFY(!out->beforeReturn);
    // The order is shortcutsExecutedToday, then totalShortcutsExecuted: 4 and 17 from the figures
    // above.
    QCOMPARE(out->result->value(), (Stats{4, 17}));
    const auto sent = world.backend().requestsTo("GET", route);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].target, QByteArray("/vantrel-api/v3/analytics/usage"));
    QCOMPARE(sent[0].bearer(), user.idToken->toUtf8());
    QCOMPARE(sent[0].header("content-type"), QByteArray("application/json"));
    QCOMPARE(sent[0].header("x-vantrel-version"), world.env().applicationVersion.toUtf8());
    // The version header goes out on this route, but the platform header does not.
    QVERIFY(sent[0].header("x-vantrel-platform").isEmpty());
    QCOMPARE(await(world.content().analytics()->getExecutionStats()), (Stats{4, 17}));
}

void AnalyticsClientTest::versionHeaderOnlyWithAVersion()
{
    TestEnvironment world;
    signInTestUser(world);
    // With an empty version, the header is left out entirely rather than sent empty.
    world.env().applicationVersion.clear();
    world.backend().clearRequests();
    QVERIFY(requestStats(world)->result->isSuccess());
    QVERIFY(!world.backend().requestsTo("GET", route).value(0).headers.contains("x-vantrel-version"));
}

void AnalyticsClientTest::failures_data()
{
    QTest::addColumn<RouteOverride>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("consoleLine");
    // A 2xx status other than 200 is still a failure, reported with its code.
    QTest::newRow("201") << RouteOverride{.status = 201, .body = QByteArray("{}")} << "HTTP error: 201" << "AnalyticsClient: HTTP error: 201";
    // A 401 is not retried after a session check; the last line of failures confirms that no
    // /v2/auth/validate request goes out.
    QTest::newRow("401 is not recovered") << RouteOverride{.status = 401, .body = QByteArray("{}")} << "HTTP error: 401" << "AnalyticsClient: HTTP error: 401";
    QTest::newRow("500") << RouteOverride{.status = 500} << "HTTP error: 500" << "AnalyticsClient: HTTP error: 500";
    // Every other field is present, so the decoding error names dailyConsumption as the missing
    // field.
    const QByteArray partial = R"({"totalCreditsUsed":1,"totalTokensIn":1,"totalTokensOut":1,"shortcuts":[],"shortcutsExecutedToday":2,"totalShortcutsExecuted":3})";
    QTest::newRow("a key missing") << RouteOverride{.status = 200, .body = partial}
                                   << "Request failed: The data couldn't be read because it isn't in the correct format."
                                   << "AnalyticsClient: Decoding error: Field \"UsageAnalyticsResponse.dailyConsumption\": expected a value, found none";
    QTest::newRow("not json") << RouteOverride{.status = 200, .body = QByteArray("nope")}
                              << "Request failed: The data couldn't be read because it isn't in the correct format."
                              << "AnalyticsClient: Error: ";
    QTest::newRow("dropped") << RouteOverride{.drop = true} << "Request failed: The network connection was lost."
                             << "AnalyticsClient: Error: The network connection was lost.";
}

void AnalyticsClientTest::failures()
{
    QFETCH(RouteOverride, how);
    QFETCH(QString, text);
    QFETCH(QString, consoleLine);
    TestEnvironment world;
    signInTestUser(world);
    world.backend().clearRequests();
    world.backend().overrideRoute("GET", route, how);
    ConsoleCapture console;
    const auto out = requestStats(world);
    const auto [kind, description] = failureOf(*out->result);
    QCOMPARE(kind, AppError::Kind::BackendError);
    QCOMPARE(description, text);
    QVERIFY2(console.contains(consoleLine), qPrintable(console.lines().join('\n')));
    if (!how.drop) // Qt's network layer itself re-sends an idempotent request whose connection was dropped
        QCOMPARE(world.backend().countOf("GET", route), 1);
    QCOMPARE(world.backend().countOf("GET", "/v2/auth/validate"), 0);
}

void AnalyticsClientTest::tokenFailureIsABackendError()
{
    TestEnvironment world;
    FirebaseUser user = signInTestUser(world);
    // With no token on the user and none in the keychain, the client cannot get a bearer token.
    // That failure is reported as a BackendError prefixed "Request failed:", and the route is
    // never reached.
    user.idToken.reset();
    adoptStoredSession(world, user);
    world.account().keychain()->clearSession();
    world.backend().clearRequests();
    const auto out = requestStats(world);
    const auto [kind, text] = failureOf(*out->result);
    QCOMPARE(kind, AppError::Kind::BackendError);
    QCOMPARE(text, QStringLiteral("Request failed: User is not authenticated"));
    QCOMPARE(world.backend().countOf("GET", route), 0);
}

void AnalyticsClientTest::awaitedCallEndsWhenItsClientGoes()
{
    TestEnvironment world;
    signInTestUser(world);
    auto *client = new AnalyticsClient(world.core().transport(), world.env().endpoints.backendBaseUrl.toString(),
                                       world.env().applicationVersion, world.account().auth());
    // The task is started while its client exists, so its request is already under way when the
    // client is deleted.
    QCoro::Task<Stats> pending = client->getExecutionStats();
    // The request is under way; its client goes before it answers (as at shutdown).
    delete client;
    try {
        await(std::move(pending));
        QFAIL("a call without its client answered");
    } catch (const AppError &error) {
        // A call cut off by its client's deletion ends with a Network error instead of waiting for
        // the answer.
        QCOMPARE(error.kind(), AppError::Kind::Network);
    }
}

// No widgets are used here, so a core application is enough for the event loop.
QTEST_GUILESS_MAIN(AnalyticsClientTest)
#include "tst_analytics_client.moc"
