/*
 * Tests the usage-events client, which logs usage with a POST and reads it back in pages with a
 * GET, both on /v2/billing/usage-events. The page and post helpers drive the callback form through
 * run, and failureOf turns a result into an optional error kind plus its text. The tests check
 * what reaches the backend, how each failure maps to a kind and a sentence, and that events and
 * requests survive a JSON round trip. No failure here leads to a retry or to a call to the
 * validate route.
 */
#include "AccountTesting.h"
#include "CompletionTesting.h"
#include "DebugLogging.h"
#include "StandInBilling.h"
#include "TestEnvironment.h"

#include "account/FirebaseAuthManager.h"
#include "account/KeychainManager.h"
#include "billing/UsageEventsClient.h"
#include "core/AppError.h"
#include "core/Console.h"
#include "core/Json.h"

#include <QTest>

#include <cmath>

// Registers RouteOverride with the meta-type system so that failures_data can use it as a QTest
// column.
Q_DECLARE_METATYPE(vantrel::testing::RouteOverride)

using namespace vantrel;
using namespace vantrel::testing;
using Client = UsageEventsClient;

namespace {

// Reads one page with the limit and offset that the caller gives.
auto page(TestEnvironment &world, qint64 limit, qint64 offset)
{
    return run<Client::UsageEventsResponse>(
        [=, &world](Completion<Client::UsageEventsResponse> c) { world.content().usageEvents()->getUsageEvents(limit, offset, std::move(c)); });
}

// Logs one event with fixed ids and 10 tokens in and 20 out; only the cost varies, so tests can
// feed it a cost that cannot be encoded.
auto post(TestEnvironment &world, double cost)
{
    return run<Client::UsageEventResponse>([=, &world](Completion<Client::UsageEventResponse> c) {
        world.content().usageEvents()->logUsageEvent("sid-1", "gemini-2.5-flash", "req-1", 10, 20, cost, std::move(c));
    });
}

const QString route = QStringLiteral("/v2/billing/usage-events");
}

class UsageEventsClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signedOutFailsBeforeReturning();
    void postThenReadPageByPage();
    void queryIsSentAsGiven();
    void eventsWithAndWithoutOptionals();
    void failures_data();
    void failures();
    void refusedEventIsAFailure_data();
    void refusedEventIsAFailure();
    void tokenFailureIsAnAuthenticationFailure();
    void unencodableCostIsNotSent();
};

// Signed out, the client fails before returning with AuthenticationFailed and sends nothing.
void UsageEventsClientTest::signedOutFailsBeforeReturning()
{
    TestEnvironment world;
    ConsoleCapture console;
    const auto out = page(world, 50, 0);
    QVERIFY(out->beforeReturn);
    QCOMPARE(failureOf(*out->result), std::make_pair(std::optional(AppError::Kind::AuthenticationFailed), QStringLiteral("Authentication required")));
    QVERIFY(console.contains(QStringLiteral("UsageEventsClient: No Firebase user - returning authentication error")));
    QCOMPARE(world.backend().requests().size(), 0);
}

// Three events are logged and then read two at a time: offset 0 returns 2 of 3 with more to come,
// and offset 2 returns the last one with none after it.
void UsageEventsClientTest::postThenReadPageByPage()
{
    TestEnvironment world;
    testing::DebugLogging clear; // compares whole lines, user values included
    const FirebaseUser user = signInTestUser(world);
    ConsoleCapture console;
    world.backend().clearRequests();

    for (int i = 0; i < 3; ++i) {
        const auto posted = post(world, 2.5);
        QVERIFY(!posted->beforeReturn);
        QVERIFY(posted->result->value().success);
        QVERIFY(!posted->result->value().eventId.isEmpty());
    }
    QVERIFY(console.contains(QStringLiteral("UsageEventsClient: Firebase user found: ") + user.email));
    const QJsonObject body = world.backend().requestsTo("POST", route).value(0).json();
    // The body uses snake_case wire names and always sends status "debited".
    QCOMPARE(body, (QJsonObject{{"sid", "sid-1"}, {"model_id", "gemini-2.5-flash"}, {"request_id", "req-1"}, {"tokens_in", 10},
                                {"tokens_out", 20}, {"debited_credits", 2.5}, {"status", "debited"}}));

    const auto first = page(world, 2, 0)->result->value();
    QCOMPARE(first.events.size(), 2);
    QCOMPARE(first.total, 3);
    QVERIFY(first.has_more);
    QCOMPARE(first.events[0].cost, std::optional<double>(2.5));
    // tokens_used is 30, the sum of the 10 tokens in and the 20 out sent with each event.
    QCOMPARE(first.events[0].tokens_used, std::optional<qint64>(30));
    const auto second = page(world, 2, 2)->result->value();
    QCOMPARE(second.events.size(), 1);
    QVERIFY(!second.has_more);
    const auto sent = world.backend().requestsTo("GET", route).value(0);
    QCOMPARE(sent.header("content-type"), QByteArray("application/json"));
    // No version header is sent on this route.
    QVERIFY(sent.header("x-vantrel-version").isEmpty());
}

// Limit and offset reach the query string exactly as given; even -1 is sent unchanged.
void UsageEventsClientTest::queryIsSentAsGiven()
{
    TestEnvironment world;
    signInTestUser(world);
    world.backend().clearRequests();
    QVERIFY(page(world, 50, 0)->result->isSuccess());
    page(world, -1, 7);
    const auto sent = world.backend().requestsTo("GET", route);
    // The sent target carries an "/vantrel-api" prefix, while the route used for matching does
    // not.
    QCOMPARE(sent.value(0).target, QByteArray("/vantrel-api/v2/billing/usage-events?limit=50&offset=0"));
    QCOMPARE(sent.value(1).target, QByteArray("/vantrel-api/v2/billing/usage-events?limit=-1&offset=7"));
}

// Optional fields that are null or missing decode as absent. A fractional tokens_used or a numeric
// model is rejected, not coerced.
void UsageEventsClientTest::eventsWithAndWithoutOptionals()
{
    const auto bare = Client::UsageEvent::fromJson(QJsonObject{{"id", "e"}, {"event_type", "debit"}, {"shortcut_id", QJsonValue::Null},
                                                               {"status", "debited"}, {"created_at", "yesterday"}});
    QVERIFY(!bare.shortcut_id && !bare.model && !bare.tokens_used && !bare.cost);
    QCOMPARE(bare.created_at, QStringLiteral("yesterday"));
    QCOMPARE(Client::UsageEvent::fromJson(bare.toJson()), bare);
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, Client::UsageEvent::fromJson(QJsonObject{
        {"id", "e"}, {"event_type", "debit"}, {"status", "debited"}, {"created_at", "x"}, {"tokens_used", 1.5}}));
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, Client::UsageEvent::fromJson(QJsonObject{
        {"id", "e"}, {"event_type", "debit"}, {"status", "debited"}, {"created_at", "x"}, {"model", 3}}));
    // A request must decode back to the same value after encoding, the status word included.
    const Client::UsageEventRequest request{"s", "m", "r", 1, 2, 0.5, "debited"};
    QCOMPARE(Client::UsageEventRequest::fromJson(request.toJson()), request);
}

void UsageEventsClientTest::failures_data()
{
    QTest::addColumn<RouteOverride>("how");
    QTest::addColumn<AppError::Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("consoleLine");
    const auto backend = AppError::Kind::BackendError;
    // A 204 and a 401 both become BackendError with "HTTP error: N"; no 2xx other than 200 is read
    // as success.
    QTest::newRow("204") << RouteOverride{.status = 204} << backend << "HTTP error: 204" << "UsageEventsClient: HTTP error: 204";
    QTest::newRow("401 is not recovered") << RouteOverride{.status = 401, .body = QByteArray("{}")} << backend << "HTTP error: 401"
                                          << "UsageEventsClient: HTTP error: 401";
    const QByteArray lacking = R"({"events":[{"id":"e","event_type":"debit","status":"debited"}],"total":1,"has_more":false})";
    // The caller gets a generic decode sentence, while the console line names the field that
    // failed.
    QTest::newRow("event lacks created_at")
        << RouteOverride{.status = 200, .body = lacking} << backend
        << "Failed to decode response: The data couldn't be read because it isn't in the correct format."
        << "UsageEventsClient: Decoding error: Field \"UsageEvent.created_at\": expected a value, found none";
    // An empty body fails the decode as well; only the console prefix is checked, since the
    // decoder's own detail follows it.
    QTest::newRow("empty body") << RouteOverride{.status = 200, .body = QByteArray()} << backend
                                << "Failed to decode response: The data couldn't be read because it isn't in the correct format."
                                << "UsageEventsClient: Decoding error: ";
    // No answer is no server's error: one sentence, the one every client says for it (the usage
    // log frames it once, not as "Server error: Network error: …").
    QTest::newRow("dropped") << RouteOverride{.drop = true} << AppError::Kind::Network
                             << "No internet connection. Please check your network and try again."
                             << "UsageEventsClient: Network error: The network connection was lost.";
}

void UsageEventsClientTest::failures()
{
    QFETCH(RouteOverride, how);
    QFETCH(AppError::Kind, kind);
    QFETCH(QString, text);
    QFETCH(QString, consoleLine);
    TestEnvironment world;
    signInTestUser(world);
    world.backend().clearRequests();
    world.backend().overrideRoute("GET", route, how);
    ConsoleCapture console;
    const auto out = page(world, 50, 0);
    QCOMPARE(failureOf(*out->result), std::make_pair(std::optional(kind), text));
    QVERIFY2(console.contains(consoleLine), qPrintable(console.lines().join('\n')));
    // A dropped connection is not counted as a GET, so the count is checked only when the
    // connection is not dropped.
    if (!how.drop)
        QCOMPARE(world.backend().countOf("GET", route), 1);
    // No failure case may try to recover through the validate route.
    QCOMPARE(world.backend().countOf("GET", "/v2/auth/validate"), 0);
}

void UsageEventsClientTest::refusedEventIsAFailure_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    const QString refused = QStringLiteral("The server refused the usage event");
    // The body holds a JSON newline escape, and the reason comes out as "Unknown shortcut" with a
    // space where the newline was.
    QTest::newRow("reason in words") << QByteArray(R"({"success":false,"eventId":"","message":"Unknown\nshortcut"})") << "Unknown shortcut";
    QTest::newRow("reason as error") << QByteArray(R"({"success":false,"error":"Unknown shortcut"})") << "Unknown shortcut";
    QTest::newRow("no reason") << QByteArray(R"({"success":false})") << refused;
    // A reason of another type is left out: the refusal stays one, never an unreadable answer.
    QTest::newRow("reason a number") << QByteArray(R"({"success":false,"message":42})") << refused;
    QTest::newRow("reason an object") << QByteArray(R"({"success":false,"error":{"code":7}})") << refused;
    QTest::newRow("reason an array") << QByteArray(R"({"success":false,"message":["no"]})") << refused;
    // A null reason, like one of any type other than a string, falls back to the fixed refusal
    // sentence.
    QTest::newRow("reason null") << QByteArray(R"({"success":false,"eventId":null,"message":null})") << refused;
}

// "success": false is a refusal, whatever its reason looks like: the event was not logged, and
// the caller hears a failure, never a success.
void UsageEventsClientTest::refusedEventIsAFailure()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    TestEnvironment world;
    signInTestUser(world);
    world.backend().overrideRoute("POST", route, RouteOverride{.status = 200, .body = body});
    const auto out = post(world, 1.5);
    QCOMPARE(failureOf(*out->result), std::make_pair(std::optional(AppError::Kind::BackendError), text));
}

// A user exists but no ID token can be had, because the stored session has no token and the
// keychain is empty. This fails as AuthenticationFailed and sends no GET.
void UsageEventsClientTest::tokenFailureIsAnAuthenticationFailure()
{
    TestEnvironment world;
    FirebaseUser user = signInTestUser(world);
    user.idToken.reset();
    adoptStoredSession(world, user);
    world.account().keychain()->clearSession();
    world.backend().clearRequests();
    ConsoleCapture console;
    const auto out = page(world, 50, 0);
    // Unlike the signed-out case, this failure arrives only after the call has returned.
    QVERIFY(!out->beforeReturn);
    QCOMPARE(failureOf(*out->result),
             std::make_pair(std::optional(AppError::Kind::AuthenticationFailed), QStringLiteral("Failed to get authentication token")));
    QVERIFY(console.contains(QStringLiteral("UsageEventsClient: Failed to get ID token: User is not authenticated")));
    QCOMPARE(world.backend().countOf("GET", route), 0);
}

// A NaN cost cannot be written into the JSON body, so the call fails with BackendError and nothing
// is posted.
void UsageEventsClientTest::unencodableCostIsNotSent()
{
    TestEnvironment world;
    signInTestUser(world);
    world.backend().clearRequests();
    const auto out = post(world, std::nan(""));
    QCOMPARE(failureOf(*out->result), std::make_pair(std::optional(AppError::Kind::BackendError), QStringLiteral("Failed to encode request body")));
    QCOMPARE(world.backend().countOf("POST", route), 0);
}

QTEST_GUILESS_MAIN(UsageEventsClientTest)
#include "tst_usage_events_client.moc"
