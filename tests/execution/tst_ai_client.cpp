#include "AccountTesting.h"
#include "account/AccountServices.h"
#include "account/KeychainManager.h"
#include "account/FirebaseAuthManager.h"
#include "core/AppError.h"
#include "core/Console.h"
#include "core/CoreServices.h"
#include "core/NetworkMonitor.h"
#include "app/AppServices.h"
#include "execution/AIClient.h"
#include "execution/ExecutionServices.h"
#include "platform/fake/FakePathMonitor.h"
#include "DebugLogging.h"
#include "StandInGeneration.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace vantrel;
using namespace std::chrono_literals;
using testing::RouteOverride;
using testing::StandInGeneration;
using testing::TestEnvironment;

namespace {
// Every generate request in these tests is posted to this path on the backend.
const QString route = QStringLiteral("/v2/ai/generate");

QString signIn(TestEnvironment &world, bool withToken = true)
{
    // Stores a Firebase session for user-1 carrying the issued token, or no idToken when withToken
    // is false. It then clears the keychain session and the recorded requests, so a test counts
    // only what generate sends. The token is returned so callers can match the bearer header.
    const QString token = world.backend().issueToken("user-1");
    FirebaseUser user;
    user.userId = "user-1";
    user.email = "ada@example.com";
    if (withToken)
        user.idToken = token;
    adoptStoredSession(world, user);
    world.account().keychain()->clearSession();
    world.backend().clearRequests();
    return token;
}

// Runs the completion form and returns what it delivered.
Result<AIClient::GenerateResponse> generate(AIClient &client, const QString &prompt, std::optional<qint64> maxTokens = 2048,
                                             std::optional<double> temperature = std::nullopt)
{
    // The result stays empty until the completion runs. The counter catches a completion that
    // fires more than once.
    std::optional<Result<AIClient::GenerateResponse>> result;
    int calls = 0;
    client.generate(prompt, "gemini-2.5-flash", maxTokens, temperature, [&](Result<AIClient::GenerateResponse> o) {
        ++calls;
        result = o;
    });
    // QVERIFY and QCOMPARE return from the enclosing function on failure, which cannot compile in
    // a helper that returns a Result. Running them in immediately invoked lambdas avoids that.
    // This first check confirms the completion was not called synchronously inside generate.
    [&] { QVERIFY(!result); }(); // never before the call returned
    [&] { QVERIFY(testing::waitUntil([&] { return result.has_value(); }, 10000)); }();
    // The short extra wait gives a duplicate completion time to arrive before the count is
    // checked.
    QTest::qWait(20);
    [&] { QCOMPARE(calls, 1); }();
    // If no completion came, the helper still returns a failure, so callers always get a value to
    // inspect.
    return result.value_or(Result<AIClient::GenerateResponse>::failure(std::make_exception_ptr(std::runtime_error("no completion"))));
}
}

class AIClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sendsPromptWithTokenAndVersionHeaders();
    void optionalFieldsAreLeftOut();
    void signedOut_data();
    void signedOut();
    void missingTokenSendsNothing();
    void statusJudgement_data();
    void statusJudgement();
    void answerDecoding_data();
    void answerDecoding();
    void transportFailures_data();
    void transportFailures();
};

void AIClientTest::sendsPromptWithTokenAndVersionHeaders()
{
    TestEnvironment world;
    testing::DebugLogging clear; // compares whole lines, user values included
    const QString token = signIn(world);
    // Capture starts after signing in, so only lines written during generate are examined.
    ConsoleCapture console;
    AIClient &client = *world.services().execution().aiClient();
    const auto outcome = generate(client, "Hello there");
    QVERIFY2(outcome.isSuccess(), qPrintable(errorText(outcome.error())));
    QCOMPARE(outcome.value().text, StandInGeneration::answerFor("Hello there"));
    QCOMPARE(outcome.value().requestId, std::optional<QString>("gen_1"));
    QCOMPARE(outcome.value().model, std::optional<QString>("gemini-2.5-flash"));

    const auto requests = world.backend().requestsTo("POST", route);
    QCOMPARE(requests.size(), 1);
    const auto &r = requests.first();
    QCOMPARE(r.header("authorization"), "Bearer " + token.toUtf8());
    QCOMPARE(r.header("content-type"), QByteArray("application/json"));
    QCOMPARE(r.header("x-vantrel-version"), QByteArray("1.0.0"));
    QCOMPARE(r.header("x-vantrel-platform"), QByteArray("mac"));
    // The body holds the prompt, the model and the default limit of 2048 tokens. Temperature is
    // left out because it defaults to nullopt.
    QCOMPARE(r.json(), (QJsonObject{{"prompt", "Hello there"}, {"model", "gemini-2.5-flash"}, {"maxTokens", 2048}}));
    QVERIFY(console.contains("AIClient: Making authenticated request to /v2/ai/generate"));
    QVERIFY(console.contains("AIClient: Firebase user found: ada@example.com"));
    QVERIFY(console.contains("AIClient: Raw response: "));
    // No console line may contain the bearer token, including the raw-response and user lines
    // logged above.
    for (const auto &line : console.lines())
        QVERIFY2(!line.contains(token), "the token reached a console line");
}

void AIClientTest::optionalFieldsAreLeftOut()
{
    TestEnvironment world;
    signIn(world);
    AIClient &client = *world.services().execution().aiClient();
    // With both limits unset, the body carries only model and prompt. keys() is sorted, hence this
    // order. The second call shows that a set temperature is sent.
    QVERIFY(generate(client, "a", std::nullopt, std::nullopt).isSuccess());
    QVERIFY(generate(client, "b", 10, 0.5).isSuccess());
    const auto requests = world.backend().requestsTo("POST", route);
    QCOMPARE(requests[0].json().keys(), (QStringList{"model", "prompt"}));
    QCOMPARE(requests[1].json().value("temperature").toDouble(), 0.5);

    // The short form: the default model and no limits.
    std::optional<Result<AIClient::GenerateResponse>> result;
    // The short overload sends the default model and no token limit or temperature.
    client.generate("c", [&](Result<AIClient::GenerateResponse> o) { result = o; });
    QVERIFY(testing::waitUntil([&] { return result.has_value(); }));
    QCOMPARE(world.backend().requestsTo("POST", route).last().json(), (QJsonObject{{"prompt", "c"}, {"model", "gemini-2.5-flash"}}));
}

void AIClientTest::signedOut_data()
{
    // The refusal text depends on connectivity: with a reachable network it reports missing
    // authentication, otherwise it reports no internet connection.
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("text");
    QTest::newRow("internet reachable") << true << "Authentication required";
    QTest::newRow("offline") << false << "No internet connection. Please check your network and try again.";
}

void AIClientTest::signedOut()
{
    QFETCH(bool, online);
    TestEnvironment world;
    auto *monitor = world.core().networkMonitor();
    monitor->start();
    world.pathMonitor()->setPath(platform::NetworkPath{online, {}});
    // Let both path reports land before a probe waits for the first one.
    QTest::qWait(20);
    // This confirms the monitor has taken the reported state before generate consults it.
    QCOMPARE(monitor->isConnected(), online);
    AIClient &client = *world.services().execution().aiClient();
    const auto outcome = generate(client, "x");
    QVERIFY(!outcome.isSuccess());
    QTEST(errorText(outcome.error()), "text");
    // A signed-out call is refused before anything reaches the backend.
    QCOMPARE(world.backend().countOf("POST", route), 0);
}

void AIClientTest::missingTokenSendsNothing()
{
    TestEnvironment world;
    // A session without an idToken is refused with its own message, and nothing is posted.
    signIn(world, false);
    AIClient &client = *world.services().execution().aiClient();
    const auto outcome = generate(client, "x");
    QCOMPARE(errorText(outcome.error()), QString("User is not authenticated"));
    QCOMPARE(world.backend().countOf("POST", route), 0);
}

void AIClientTest::statusJudgement_data()
{
    // Only 200 through 299 succeed. From 300 on, the outcome is an AppError reading "Server error:
    // " and the status, even though the body is a valid answer.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("200") << 200 << "";
    QTest::newRow("299") << 299 << "";
    QTest::newRow("300") << 300 << "Server error: 300";
    QTest::newRow("401") << 401 << "Server error: 401";
    QTest::newRow("500") << 500 << "Server error: 500";
}

void AIClientTest::statusJudgement()
{
    QFETCH(int, status);
    QFETCH(QString, error);
    TestEnvironment world;
    testing::DebugLogging clear; // compares whole lines, user values included
    signIn(world);
    world.backend().overrideRoute("POST", route, RouteOverride{status, QByteArray(R"({"text":"ok"})")});
    AIClient &client = *world.services().execution().aiClient();
    ConsoleCapture console;
    const auto outcome = generate(client, "x");
    QCOMPARE(errorText(outcome.error()), error);
    if (error.isEmpty()) {
        QCOMPARE(outcome.value().text, QString("ok"));
        QVERIFY(console.contains(QStringLiteral("AIClient: Raw response: {\"text\":\"ok\"}")));
    } else {
        // The stored exception is an AppError, not just any error carrying the same text.
        QVERIFY_THROWS_EXCEPTION(AppError, std::rethrow_exception(outcome.error()));
        // A failing status logs the status and the response body once each, and never logs the
        // raw-response line that successes write.
        QCOMPARE(console.count(QStringLiteral("AIClient: Request failed with status: %1").arg(status)), 1);
        QCOMPARE(console.count(QStringLiteral("AIClient: Error response: {\"text\":\"ok\"}")), 1);
        QVERIFY(!console.contains(QStringLiteral("AIClient: Raw response: ")));
    }
    // A failing status is not a failed request: that line belongs to errors raised on the way.
    QCOMPARE(console.count(QStringLiteral("AIClient: Request failed: ")), 0);
    // Each status, 401 included, produces exactly one request, with no retry.
    QCOMPARE(world.backend().countOf("POST", route), 1); // a 401 is not repeated
}

void AIClientTest::answerDecoding_data()
{
    // Decoding rules by row: "text" is preferred over "content". A null text falls back to
    // content. A non-string text with no content fails with the "neither" message. A model or
    // requestId of the wrong type becomes absent instead of failing the answer. An empty text is
    // still a success. A body that is not JSON fails with the generic format message.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    const QString neither = QStringLiteral("Neither 'text' nor 'content' present in response");
    QTest::newRow("text wins") << QByteArray(R"({"text":"a","content":"b"})") << "a" << "";
    QTest::newRow("content") << QByteArray(R"({"content":"b"})") << "b" << "";
    QTest::newRow("null text") << QByteArray(R"({"text":null,"content":"b"})") << "b" << "";
    QTest::newRow("numeric text") << QByteArray(R"({"text":5})") << "" << neither;
    QTest::newRow("odd model") << QByteArray(R"({"text":"a","model":7,"requestId":false})") << "a" << "";
    QTest::newRow("empty text") << QByteArray(R"({"text":""})") << "" << "";
    QTest::newRow("not json") << QByteArray("<html>oops</html>") << ""
                              << "The data couldn't be read because it isn't in the correct format.";
}

void AIClientTest::answerDecoding()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QFETCH(QString, error);
    TestEnvironment world;
    signIn(world);
    world.backend().overrideRoute("POST", route, RouteOverride{200, body});
    AIClient &client = *world.services().execution().aiClient();
    const auto outcome = generate(client, "x");
    QCOMPARE(errorText(outcome.error()), error);
    if (error.isEmpty()) {
        QCOMPARE(outcome.value().text, text);
        // Only this row sends a wrong-typed model and requestId, so only here must both come back
        // empty.
        if (QTest::currentDataTag() == QByteArray("odd model")) {
            QVERIFY(!outcome.value().model);
            QVERIFY(!outcome.value().requestId);
        }
    }
}

void AIClientTest::transportFailures_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("slow");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QString>("error");
    QTest::newRow("time-out") << "" << true << false << "Request timed out. Please try again.";
    QTest::newRow("dropped") << "" << false << true << "No internet connection. Please check your network and try again.";
    QTest::newRow("closed port") << "http://127.0.0.1:9/vantrel-api" << false << false
                                 << "Cannot connect to server. Please try again later.";
    QTest::newRow("malformed base") << "http://exa mple.com:99999/x" << false << false
                                    << "The server address is not valid, so nothing was sent.";
    QTest::newRow("plain http elsewhere") << "http://example.com/vantrel-api" << false << false
                                          << "The server address is not secure (it must begin with https), so nothing was sent.";
}

void AIClientTest::transportFailures()
{
    QFETCH(QString, base);
    QFETCH(bool, slow);
    QFETCH(bool, drop);
    TestEnvironment world;
    // A 300 ms timeout makes the 1500 ms delay in the slow row overrun it.
    world.env().intervals.requestTimeout = 300ms;
    signIn(world);
    if (slow)
        world.backend().overrideRoute("POST", route, RouteOverride{std::nullopt, std::nullopt, 1500});
    if (drop)
        world.backend().overrideRoute("POST", route, RouteOverride{std::nullopt, std::nullopt, 0, true});
    // A client is built here instead of taking the shared one, so its base URL can be swapped per
    // row. It still uses the environment's transport, version, auth and network monitor.
    AIClient client(world.core().transport(), base.isEmpty() ? world.env().endpoints.backendBaseUrl : QUrl(base),
                    world.env().applicationVersion, world.account().auth(), world.core().networkMonitor());
    const auto outcome = generate(client, "x");
    QTEST(errorText(outcome.error()), "error");
}

QTEST_GUILESS_MAIN(AIClientTest)
#include "tst_ai_client.moc"
