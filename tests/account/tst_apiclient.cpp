#include "AccountTesting.h"
#include "DebugLogging.h"
#include "StandInAccounts.h"
#include "TestEnvironment.h"

#include "account/APIClient.h"
#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "account/KeychainManager.h"
#include "core/Console.h"
#include "core/Json.h"
#include "core/NetworkMonitor.h"
#include "core/TransportFailure.h"
#include "core/platform/PathMonitor.h"
#include "platform/fake/FakePathMonitor.h"

#include <QTest>

#include <cmath>

using namespace vantrel;
using namespace std::chrono_literals;
using namespace vantrel::testing;

namespace {

// Minimal response and request type that decodes from and encodes to an object with one string
// field named value, so a body lacking that field, such as {}, fails to decode.
struct Thing {
    QString value;
    static Thing fromJson(const QJsonObject &o) { return {JsonReader(o).string(QStringLiteral("value"))}; }
    QJsonObject toJson() const { return {{"value", value}}; }
};

// Request body whose amount passes through Json::finite on encoding; the encoding test gives it
// NaN and expects the client to report an EncodingError before anything is sent.
struct Measurement {
    double amount = 0;
    QJsonObject toJson() const { return {{"amount", Json::finite(amount, QStringLiteral("amount"))}}; }
};

// The single path every route and call in this file uses; the diagnostic lines quote it verbatim
// as /v9/thing.
const QString kPath = QStringLiteral("/v9/thing");

// One route per method that answers {"value": "ok"} unless a test overrides it.
void installThing(StandInBackend &backend)
{
    for (const char *method : {"GET", "POST", "PUT", "DELETE"}) {
        backend.route(method, kPath, [](const RecordedRequest &, const QStringList &) {
            return StandInReply::json(QJsonObject{{"value", "ok"}});
        });
    }
}

// Runs one call of the method and gives its outcome as text: the value or the error's
// description with its kind.
QString outcome(TestEnvironment &world, const QByteArray &method)
{
    auto *client = world.account().apiClient();
    try {
        if (method == "GET")
            return await(client->get<Thing>(kPath)).value;
        if (method == "POST")
            return await(client->post<Thing>(kPath, Thing{"x"})).value;
        if (method == "PUT")
            return await(client->put<Thing>(kPath, Thing{"x"})).value;
        // Any method other than GET, POST or PUT falls through to DELETE, which decodes an
        // EmptyResponse and reports the fixed text empty.
        await(client->del<EmptyResponse>(kPath));
        return QStringLiteral("empty");
    } catch (const APIError &e) {
        // The kind is printed as its integer value, so expected strings are built with apiError
        // rather than by hand.
        return QStringLiteral("APIError %1: %2").arg(int(e.kind())).arg(e.errorDescription());
    } catch (const TransportFailure &e) {
        return QStringLiteral("TransportFailure: ") + e.errorDescription();
    }
}

// Builds exactly the text outcome produces for an APIError, e.g. kind HttpError with "HTTP error:
// 404", so QCOMPARE can match whole strings.
QString apiError(APIError::Kind kind, const QString &description)
{
    return QStringLiteral("APIError %1: %2").arg(int(kind)).arg(description);
}

// Makes the network monitor report no connection. It starts the monitor and lets queued events run
// so the first path is taken in. It then sets an unsatisfied path with no interfaces and waits
// until the monitor agrees.
void goOffline(TestEnvironment &world)
{
    auto *monitor = world.core().networkMonitor();
    monitor->start();
    QCoreApplication::processEvents();
    world.pathMonitor()->setPath(platform::NetworkPath{false, {}});
    QVERIFY(waitUntil([monitor] { return !monitor->isConnected(); }));
}

} // namespace

class APIClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void statusesAndBodies_data();
    void statusesAndBodies();
    void headersPerMethod();
    void bearerFallbackForGet();
    void recoveryAfter401_data();
    void recoveryAfter401();
    void recoveryOffline();
    void recoveryLeavesNobodySignedIn();
    void decodingDiagnostics_data();
    void decodingDiagnostics();
    void postDecodingDiagnostics_data();
    void postDecodingDiagnostics();
    void encodingFailureSendsNothing();
    void transportFailurePassesThrough();
};

// Each row pairs a method and a forced status and body with the expected outcome text. Only POST
// accepts 201. GET ignores any error body and reports the bare status. POST, PUT and DELETE
// surface the body's message as a ServerError, but fall back to HttpError when the body is HTML or
// lacks a message. DELETE accepts {} or an empty 204 body, but not a non-JSON one.
void APIClientTest::statusesAndBodies_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    const QByteArray good = R"({"value":"ok"})";
    const QByteArray errorBody = R"({"error":"bad","message":"Shortcut name is taken"})";
    using K = APIError::Kind;
    QTest::newRow("GET 200") << QByteArray("GET") << 200 << good << "ok";
    QTest::newRow("GET 201 is not success") << QByteArray("GET") << 201 << good << apiError(K::HttpError, "HTTP error: 201");
    QTest::newRow("POST 201 is success") << QByteArray("POST") << 201 << good << "ok";
    QTest::newRow("GET 404 ignores error body") << QByteArray("GET") << 404 << errorBody << apiError(K::HttpError, "HTTP error: 404");
    QTest::newRow("POST 400 error body") << QByteArray("POST") << 400 << errorBody << apiError(K::ServerError, "Shortcut name is taken");
    QTest::newRow("PUT 400 error body") << QByteArray("PUT") << 400 << errorBody << apiError(K::ServerError, "Shortcut name is taken");
    QTest::newRow("DELETE 409 error body") << QByteArray("DELETE") << 409 << errorBody << apiError(K::ServerError, "Shortcut name is taken");
    QTest::newRow("POST 500 html") << QByteArray("POST") << 500 << QByteArray("<html>oops</html>") << apiError(K::HttpError, "HTTP error: 500");
    QTest::newRow("POST 500 without message") << QByteArray("POST") << 500 << QByteArray(R"({"error":"x"})") << apiError(K::HttpError, "HTTP error: 500");
    QTest::newRow("DELETE 200 {}") << QByteArray("DELETE") << 200 << QByteArray("{}") << "empty";
    QTest::newRow("DELETE 204 empty body") << QByteArray("DELETE") << 204 << QByteArray() << "empty";
    QTest::newRow("DELETE 200 not json") << QByteArray("DELETE") << 200 << QByteArray("nope") << apiError(K::DecodingError, "Decoding error: The data couldn't be read because it isn't in the correct format.");
    QTest::newRow("POST 200 missing field") << QByteArray("POST") << 200 << QByteArray("{}") << apiError(K::DecodingError, "Decoding error: The data couldn't be read because it isn't in the correct format.");
}

void APIClientTest::statusesAndBodies()
{
    QFETCH(QByteArray, method);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    TestEnvironment world;
    installThing(world.backend());
    world.backend().overrideRoute(method, kPath, RouteOverride{status, body});
    QCOMPARE(outcome(world, method), expected);
    // Exactly one send per call: no status in the table, 409 and 500 included, causes a retry.
    QCOMPARE(world.backend().countOf(method, kPath), 1);
}

void APIClientTest::headersPerMethod()
{
    TestEnvironment world;
    installThing(world.backend());
    const FirebaseUser user = signInTestUser(world);
    // Drops the sign-in traffic so only the four calls below are recorded.
    world.backend().clearRequests();
    for (const QByteArray &method : {QByteArray("GET"), QByteArray("POST"), QByteArray("PUT"), QByteArray("DELETE")})
        outcome(world, method);
    const auto requests = world.backend().requestsTo("", kPath);
    QMap<QByteArray, RecordedRequest> byMethod;
    // Keyed by method, so a size of four proves each method was sent; a repeated method would keep
    // only its last request.
    for (const auto &r : world.backend().requests())
        byMethod.insert(r.method, r);
    QCOMPARE(byMethod.size(), 4);
    for (const auto &r : byMethod) {
        QCOMPARE(r.header("accept"), QByteArray("application/json"));
        QCOMPARE(r.bearer(), user.idToken->toUtf8());
        // Content-type is expected only on POST and PUT, which carry a body. The version and
        // platform headers are expected only on GET and POST, and their absence is checked for PUT
        // and DELETE.
        const bool hasBody = r.method == "POST" || r.method == "PUT";
        QCOMPARE(r.header("content-type") == "application/json", hasBody);
        const bool versioned = r.method == "GET" || r.method == "POST";
        QCOMPARE(r.header("x-vantrel-version").isEmpty(), !versioned);
        QCOMPARE(r.header("x-vantrel-platform") == "mac", versioned);
    }
    // The POST body is Thing{"x"} from outcome, encoded by Thing::toJson.
    QCOMPARE(byMethod.value("POST").json(), (QJsonObject{{"value", "x"}}));
}

void APIClientTest::bearerFallbackForGet()
{
    TestEnvironment world;
    installThing(world.backend());
    // The stored session carries stored-token, unlike any signed-in user's token, so the bearer
    // checks below show which source the client used.
    world.account().keychain()->storeSession(FirebaseUser{"u1", "a@example.com", {}, true, QStringLiteral("stored-token"), {}});

    // Nobody signed in anywhere: no header, whatever the keychain holds.
    outcome(world, "GET");
    // requests().last() is the GET just made, since outcome sends exactly one request.
    QVERIFY(world.backend().requests().last().header("authorization").isEmpty());

    // Signed in by the authentication state only: GET takes the stored token, POST does not.
    AuthStateWriter::signedIn(world, QStringLiteral("a@example.com"));
    outcome(world, "GET");
    QCOMPARE(world.backend().requests().last().bearer(), QByteArray("stored-token"));
    outcome(world, "POST");
    QVERIFY(world.backend().requests().last().header("authorization").isEmpty());
}

// Two rows per method. With times 1 the route answers 401 once and then normally; with times -1 it
// answers 401 every time. Both rows expect exactly two sends, so the client retries once after
// recovery and then gives up with the authentication-failed ServerError.
void APIClientTest::recoveryAfter401_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("times");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("requests");
    const QString failed = apiError(APIError::Kind::ServerError, "Authentication failed. Please sign in again.");
    for (const QByteArray &method : {QByteArray("GET"), QByteArray("POST"), QByteArray("PUT"), QByteArray("DELETE")}) {
        const QString ok = method == "DELETE" ? QStringLiteral("empty") : QStringLiteral("ok");
        QTest::newRow((method + " once").constData()) << method << 1 << ok << 2;
        QTest::newRow((method + " always").constData()) << method << -1 << failed << 2;
    }
}

void APIClientTest::recoveryAfter401()
{
    QFETCH(QByteArray, method);
    QFETCH(int, times);
    QFETCH(QString, expected);
    QFETCH(int, requests);
    TestEnvironment world;
    installThing(world.backend());
    signInTestUser(world);
    world.backend().clearRequests();
    RouteOverride unauthorized{401, QByteArray(R"({"error":"unauthorized","message":"expired"})")};
    unauthorized.times = times;
    world.backend().overrideRoute(method, kPath, unauthorized);

    QCOMPARE(outcome(world, method), expected);
    QCOMPARE(world.backend().countOf(method, kPath), requests);
    // One recovery: one restoration, one token check.
    QCOMPARE(world.backend().requestsTo("GET", "/v2/auth/validate").size() >= 1, true);
    // In both rows the user is expected to stay signed in, even when every send was refused.
    QVERIFY(world.account().auth()->isAuthenticated());
}

void APIClientTest::recoveryOffline()
{
    TestEnvironment world;
    installThing(world.backend());
    signInTestUser(world);
    // Both routes refuse with 401. Offline, GET stops after its first send with a NetworkError and
    // asks for no token check.
    world.backend().overrideRoute("GET", kPath, RouteOverride{401, QByteArray("{}")});
    world.backend().overrideRoute("DELETE", kPath, RouteOverride{401, QByteArray("{}")});
    world.backend().clearRequests();
    goOffline(world);

    QCOMPARE(outcome(world, "GET"), apiError(APIError::Kind::NetworkError,
                                      "Network error: No internet connection. Please check your network and try again."));
    QCOMPARE(world.backend().countOf("GET", kPath), 1);
    QCOMPARE(world.backend().countOf("GET", "/v2/auth/validate"), 0);

    // DELETE skips the connectivity check and goes straight to the recovery (which, offline,
    // keeps the session), then sends once more.
    QCOMPARE(outcome(world, "DELETE"), apiError(APIError::Kind::ServerError, "Authentication failed. Please sign in again."));
    QCOMPARE(world.backend().countOf("DELETE", kPath), 2);
}

void APIClientTest::recoveryLeavesNobodySignedIn()
{
    TestEnvironment world;
    installThing(world.backend());
    // Nobody is signed in, so there is no session to recover: the 401 ends in the
    // authentication-failed error after a single send, with no retry.
    world.backend().overrideRoute("GET", kPath, RouteOverride{401, QByteArray("{}")});
    QCOMPARE(outcome(world, "GET"), apiError(APIError::Kind::ServerError, "Authentication failed. Please sign in again."));
    QCOMPARE(world.backend().countOf("GET", kPath), 1);
}

void APIClientTest::decodingDiagnostics_data()
{
    // The expected last console line for each body. Null and empty get their own hint, and a body
    // starting with a blank is flagged as not valid JSON. For {} the expected-type line is itself
    // the last line.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("lastLine");
    QTest::newRow("null") << QByteArray("null") << "APIClient: Response data is null";
    QTest::newRow("empty") << QByteArray("") << "APIClient: Response data is empty";
    QTest::newRow("blank before brace") << QByteArray(" {\"v\":1}") << "APIClient: Response data doesn't appear to be valid JSON";
    QTest::newRow("object without field") << QByteArray("{}") << "APIClient: Expected type: Thing";
}

void APIClientTest::decodingDiagnostics()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, lastLine);
    TestEnvironment world;
    testing::DebugLogging clear; // compares whole lines, user values included
    installThing(world.backend());
    world.backend().overrideRoute("GET", kPath, RouteOverride{200, body});
    // Created after setup so only the lines logged by the failing call are captured.
    ConsoleCapture console;
    QVERIFY(outcome(world, "GET").startsWith(apiError(APIError::Kind::DecodingError, "Decoding error: ")));
    const QStringList lines = console.lines().filter(QStringLiteral("APIClient:"));
    // For a GET the first four lines are fixed: the path, the body echoed verbatim, the decoder's
    // message, then the expected type; any hint follows them.
    QCOMPARE(lines.value(0), QStringLiteral("APIClient: Decoding error for path: /v9/thing"));
    QCOMPARE(lines.value(1), QStringLiteral("APIClient: Response data: ") + QString::fromUtf8(body));
    QVERIFY(lines.value(2).startsWith(QStringLiteral("APIClient: Decoding error: ")));
    QCOMPARE(lines.value(3), QStringLiteral("APIClient: Expected type: Thing"));
    QCOMPARE(lines.last(), lastLine);
}

void APIClientTest::postDecodingDiagnostics_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");
    // Expected POST diagnostics, matched as prefixes: the path, the error and the expected type,
    // with no line echoing the body.
    const QStringList threeLines{QStringLiteral("APIClient: Decoding error for path: /v9/thing"),
                                 QStringLiteral("APIClient: Decoding error: "),
                                 QStringLiteral("APIClient: Expected type: Thing")};
    QTest::newRow("answer with tokens") << QByteArray(R"({"user":{"idToken":"tok-secret","refreshToken":"ref-secret"}})")
                                        << threeLines;
    QTest::newRow("null") << QByteArray("null") << threeLines;
    // Bytes that are not valid UTF-8 produce a single line saying so instead of the three.
    QTest::newRow("not UTF-8") << QByteArray("\xff\xfe{") << QStringList{"APIClient: Could not convert response data to string"};
}

// A POST answer is never echoed: sign-in and sign-up answers carry the user's tokens.
void APIClientTest::postDecodingDiagnostics()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    TestEnvironment world;
    installThing(world.backend());
    world.backend().overrideRoute("POST", kPath, RouteOverride{200, body});
    ConsoleCapture console;
    QVERIFY(outcome(world, "POST").startsWith(apiError(APIError::Kind::DecodingError, "Decoding error: ")));
    const QStringList lines = console.lines().filter(QStringLiteral("APIClient"));
    // Counts are compared first, so an extra echo line fails the test even when every prefix
    // matches.
    QCOMPARE(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(lines.at(i).startsWith(expected.at(i)), qPrintable(lines.at(i)));
    // Searches the whole capture, not only APIClient lines, so the tokens in the first row must
    // appear nowhere.
    QVERIFY(!console.lines().join('\n').contains(QStringLiteral("secret")));
}

void APIClientTest::encodingFailureSendsNothing()
{
    TestEnvironment world;
    installThing(world.backend());
    try {
        // The response type is Thing, but the body sent is a Measurement whose amount is NaN.
        await(world.account().apiClient()->post<Thing>(kPath, Measurement{std::nan("")}));
        QFAIL("expected an encoding error");
    } catch (const APIError &e) {
        QCOMPARE(e.kind(), APIError::Kind::EncodingError);
        QVERIFY(e.errorDescription().startsWith(QStringLiteral("Encoding error: ")));
    }
    // Encoding fails before sending, so the route never sees a POST.
    QCOMPARE(world.backend().countOf("POST", kPath), 0);
}

void APIClientTest::transportFailurePassesThrough()
{
    TestEnvironment world;
    world.env().intervals.requestTimeout = 100ms; // taken by the client when it is made
    installThing(world.backend());
    // Expected to fail in transport rather than with an HTTP status; outcome reports it under
    // TransportFailure.
    world.backend().overrideRoute("GET", kPath, RouteOverride{std::nullopt, std::nullopt, 0, true});
    QVERIFY(outcome(world, "GET").startsWith(QStringLiteral("TransportFailure: ")));
    // This override is expected to outlast the 100 ms request timeout, which gives the timeout
    // text below.
    world.backend().overrideRoute("POST", kPath, RouteOverride{std::nullopt, std::nullopt, 1000});
    QCOMPARE(outcome(world, "POST"), QStringLiteral("TransportFailure: The request timed out."));
}

QTEST_GUILESS_MAIN(APIClientTest)
#include "tst_apiclient.moc"
