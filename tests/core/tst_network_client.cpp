#include "core/HttpTransport.h"
#include "core/NetworkClient.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace vantrel;
using namespace std::chrono_literals;
using namespace vantrel::testing;

namespace {

// Takes the version and the retry delay from the test environment, so a client's waits between
// retries follow the environment's intervals rather than production ones.
NetworkClient::Settings clientSettings(TestEnvironment &world)
{
    return {world.env().applicationVersion, world.env().intervals.networkClientRetryDelay};
}
// Smallest answer type with a field: fromJson reads the boolean "ok", which the default echo route
// must carry as true for retriedUntilSuccess and the GET half of the write test to pass.
struct Echo {
    bool ok = false;
    static Echo fromJson(const QJsonObject &o) { return Echo{JsonReader(o).boolean(QStringLiteral("ok"))}; }
};
// Answer type that ignores its JSON, for calls whose answer has no body worth reading, such as the
// 204 DELETE.
struct Nothing {
    static Nothing fromJson(const QJsonObject &) { return {}; }
};
// Request body serialised as {"x":1}; headers() checks that x arrived as 1.
struct Body {
    QJsonObject toJson() const { return {{"x", 1}}; }
};
const QString echo = QStringLiteral("/v0/echo");

// Awaits the task and returns the AppError it threw, or nullopt if it completed; exceptions of any
// other type still propagate and fail the test.
template<typename Task>
std::optional<AppError> failureOf(Task &&task)
{
    try {
        await(std::move(task));
    } catch (const AppError &e) {
        return e;
    }
    return std::nullopt;
}
}

class NetworkClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void statusMapping_data();
    void statusMapping();
    void retriedUntilSuccess();
    void writesAreNotRepeatedOnceTheServerSawThem();
    void stateChangingRequestsReachTheServerOnce_data();
    void stateChangingRequestsReachTheServerOnce();
    void emptyNoContentIsSuccess();
    void headers();
    void transportFailures();
    void invalidUrl();
};

// "attempts" is the total the backend saw, that is one first try plus the repeats: 503 with
// retryCount 2 gives 1 + 2 = 3, and 429 or 408 with 1 gives 2. The 401, 403, 404, 426, 400 and 422
// rows are sent once although they allow 3, and a negative count still sends exactly one.
void NetworkClientTest::statusMapping_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("retryCount");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<QString>("description");
    QTest::newRow("503 retried twice") << 503 << 2 << 3 << "Server error: 503";
    QTest::newRow("401 at once") << 401 << 3 << 1 << "Unauthorized. Please sign in again.";
    QTest::newRow("403 at once") << 403 << 3 << 1 << "Unauthorized. Please sign in again.";
    QTest::newRow("404") << 404 << 3 << 1 << "Resource not found";
    QTest::newRow("426") << 426 << 3 << 1 << "Configuration error: Version upgrade required";
    QTest::newRow("429 retried") << 429 << 1 << 2 << "Rate limited. Please try again later.";
    QTest::newRow("408 retried") << 408 << 1 << 2 << "HTTP 408";
    QTest::newRow("400 not retried") << 400 << 3 << 1 << "HTTP 400";
    QTest::newRow("422 not retried") << 422 << 3 << 1 << "HTTP 422";
    QTest::newRow("no retries below 1") << 503 << -1 << 1 << "Server error: 503";
}

void NetworkClientTest::statusMapping()
{
    QFETCH(int, status);
    QFETCH(int, retryCount);
    TestEnvironment world;
    world.backend().overrideRoute("GET", echo, RouteOverride{.status = status, .body = "{}"});
    NetworkClient client(world.env().transport(), world.backend().baseUrl().toString(), clientSettings(world));
    // The third argument of get is the retry count, the number of repeats allowed after the first
    // try.
    const auto error = failureOf(client.get<Echo>(echo, {}, retryCount));
    QVERIFY(error);
    QTEST(error->errorDescription(), "description");
    QTEST(int(world.backend().countOf("GET", echo)), "attempts");
}

void NetworkClientTest::retriedUntilSuccess()
{
    TestEnvironment world;
    // With .times = 1 only the first request gets the 503; the second reaches the backend's own
    // echo answer, so success comes after exactly 2 requests.
    world.backend().overrideRoute("GET", echo, RouteOverride{.status = 503, .body = "{}", .times = 1});
    NetworkClient client(world.env().transport(), world.backend().baseUrl().toString(), clientSettings(world));
    QVERIFY(await(client.get<Echo>(echo, {}, 2)).ok);
    QCOMPARE(world.backend().countOf("GET", echo), 2);
}

void NetworkClientTest::writesAreNotRepeatedOnceTheServerSawThem()
{
    TestEnvironment world;
    NetworkClient client(world.env().transport(), world.backend().baseUrl().toString(), clientSettings(world));
    // Three retries are allowed, yet a POST answered with 503 was handled by the server, so the
    // count must stay at 1.
    world.backend().overrideRoute("POST", echo, RouteOverride{.status = 503, .body = "{}"});
    QVERIFY(failureOf(client.post<Echo>(echo, Body{}, {}, 3)));
    QCOMPARE(world.backend().countOf("POST", echo), 1);

    // A dropped connection on a PUT also counts as seen: the backend records it once.
    world.backend().overrideRoute("PUT", echo, RouteOverride{.drop = true});
    QVERIFY(failureOf(client.put<Echo>(echo, Body{}, {}, 3)));
    // Neither Qt nor the client sends it again.
    QCOMPARE(world.backend().countOf("PUT", echo), 1);

    // A read may repeat after a dropped connection.
    world.backend().overrideRoute("GET", echo, RouteOverride{.drop = true, .times = 1});
    // One allowed retry is enough: the first GET is dropped, the repeat succeeds, and the backend
    // counts 2.
    QVERIFY(await(client.get<Echo>(echo, {}, 1)).ok);
    QCOMPARE(world.backend().countOf("GET", echo), 2);
}

void NetworkClientTest::stateChangingRequestsReachTheServerOnce_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("POST") << QByteArray("POST") << QByteArray(R"({"x":1})");
    QTest::newRow("PUT") << QByteArray("PUT") << QByteArray(R"({"x":1})");
    QTest::newRow("PATCH") << QByteArray("PATCH") << QByteArray(R"({"x":1})");
    QTest::newRow("DELETE") << QByteArray("DELETE") << QByteArray();
    QTest::newRow("empty POST") << QByteArray("POST") << QByteArray();
}

// The server acts on the request, then the connection is reset before any answer byte: the
// transport reports the lost answer and never puts the request on the wire again.
void NetworkClientTest::stateChangingRequestsReachTheServerOnce()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);
    TestEnvironment world;
    // resetAfterHandling lets the backend record and act on the request, then reset the connection
    // before answering.
    world.backend().overrideRoute(method, echo, RouteOverride{.resetAfterHandling = true});
    // Earlier answers on the same connection, as in a real session.
    QVERIFY(await(world.env().transport().send(HttpRequest{"GET", QUrl(world.backend().baseUrl().toString() + echo)})).isSuccess());
    HttpRequest request{method, QUrl(world.backend().baseUrl().toString() + echo)};
    request.body = body;
    const HttpResponse response = await(world.env().transport().send(request));
    QVERIFY(!response.isHttp());
    QCOMPARE(response.error, TransportError::ConnectionLost);
    // The transport classifies a lost connection as possibly delivered; the client tests above
    // rely on this to avoid resending writes.
    QVERIFY(Transport::mayHaveArrived(response.error));
    QCOMPARE(world.backend().countOf(method, echo), 1);
    // The recorded body matches what was sent, including the empty bodies of DELETE and the empty
    // POST.
    QCOMPARE(world.backend().requestsTo(method, echo).first().body, body);
}

void NetworkClientTest::emptyNoContentIsSuccess()
{
    TestEnvironment world;
    NetworkClient client(world.env().transport(), world.backend().baseUrl().toString(), clientSettings(world));
    // A 204 with an empty body counts as success for del<Nothing>, so the await must not throw.
    world.backend().overrideRoute("DELETE", echo, RouteOverride{.status = 204, .body = QByteArray()});
    await(client.del<Nothing>(echo));
    // An empty 200 is still not a JSON answer.
    world.backend().overrideRoute("GET", echo, RouteOverride{.status = 200, .body = QByteArray()});
    // A malformed answer is not retried even with 2 retries allowed, which is why the count below
    // stays at 1.
    QCOMPARE(failureOf(client.get<Echo>(echo, {}, 2))->errorDescription(), QStringLiteral("Invalid response from server"));
    QCOMPARE(world.backend().countOf("GET", echo), 1);
}

void NetworkClientTest::headers()
{
    TestEnvironment world;
    NetworkClient client(world.env().transport(), world.backend().baseUrl().toString(), clientSettings(world));
    // The caller passes its own accept, a conflicting version header and an extra header. The
    // checks below show that accept and X-Extra pass through, while the version header is replaced
    // by the built-in one.
    await(client.post<Echo>(echo, Body{}, {{"accept", "text/plain"}, {"X-Vantrel-Version", "0.0.1"}, {"X-Extra", "1"}}));
    const auto sent = world.backend().requestsTo("POST", echo).first();
    QCOMPARE(sent.header("accept"), QByteArray("text/plain"));
    QCOMPARE(sent.header("x-vantrel-version"), QByteArray(VANTREL_VERSION));
    QCOMPARE(sent.header("x-vantrel-platform"), QByteArray("mac"));
    QCOMPARE(sent.header("content-type"), QByteArray("application/json"));
    QCOMPARE(sent.header("x-extra"), QByteArray("1"));
    // No token has been set in this environment, so no authorization header may be sent.
    QVERIFY(sent.header("authorization").isEmpty());
    QCOMPARE(sent.json().value(QStringLiteral("x")).toInt(), 1);
}

void NetworkClientTest::transportFailures()
{
    TestEnvironment world;
    // Set before the client is built. A 100 ms timeout against a 1000 ms delay makes the GET time
    // out; with one retry allowed, the backend counts 2 requests, so timeouts are retried for
    // reads.
    world.env().intervals.requestTimeout = 100ms;
    NetworkClient client(world.env().transport(), world.backend().baseUrl().toString(), clientSettings(world));
    world.backend().overrideRoute("GET", echo, RouteOverride{.delayMs = 1000});
    QCOMPARE(failureOf(client.get<Echo>(echo, {}, 1))->errorDescription(), QStringLiteral("Request timed out"));
    QCOMPARE(world.backend().countOf("GET", echo), 2);

    // Loopback address where nothing is expected to listen, so the connection itself is refused.
    NetworkClient nowhere(world.env().transport(), QStringLiteral("http://127.0.0.1:9/vantrel-api"), clientSettings(world));
    QCOMPARE(failureOf(nowhere.get<Echo>(echo))->errorDescription(), QStringLiteral("Cannot connect to server"));
}

void NetworkClientTest::invalidUrl()
{
    TestEnvironment world;
    // Both a malformed string and an empty base give the same refusal text, before anything is
    // sent.
    for (const QString &base : {QStringLiteral("not a url"), QString()}) {
        NetworkClient client(world.env().transport(), base, clientSettings(world));
        QCOMPARE(failureOf(client.get<Echo>(echo))->errorDescription(), QStringLiteral("The server address is not valid, so nothing was sent."));
    }
    // A well-formed address the transport will not send to says why.
    NetworkClient insecure(world.env().transport(), QStringLiteral("http://example.com/vantrel-api"), clientSettings(world));
    QCOMPARE(failureOf(insecure.get<Echo>(echo))->errorDescription(),
             QStringLiteral("The server address is not secure (it must begin with https), so nothing was sent."));
    // None of the three clients above may reach the backend.
    QCOMPARE(world.backend().requests().size(), 0);
}

QTEST_GUILESS_MAIN(NetworkClientTest)
#include "tst_network_client.moc"
