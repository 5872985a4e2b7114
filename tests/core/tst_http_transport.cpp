#include "core/AuthorizedRequest.h"
#include "core/HttpTransport.h"
#include "core/WriteLanes.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <vector>

using namespace vantrel;
using namespace std::chrono_literals;
using namespace vantrel::testing;

namespace {
const QString echo = QStringLiteral("/v0/echo");

QUrl echoUrl(TestEnvironment &world)
{
    return QUrl(world.backend().baseUrl().toString() + echo);
}

// The "deflate" content coding: a zlib stream, which qCompress writes after a length of its own.
QByteArray deflated(const QByteArray &data)
{
    return qCompress(data, 9).mid(4);
}
}

class HttpTransportTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writesNeverMeetAClosingKeptAliveConnection();
    void aConnectionLeftIdleBesideABusyOneCarriesNoWrite();
    void aWriteWaitsForALaneAtMostItsTimeOut();
    void answersAreBounded_data();
    void answersAreBounded();
    void theLimitHoldsForTheRealCap();
    void brokenAnswersAreNotSuccess();
    void failuresSayWhatFailed_data();
    void failuresSayWhatFailed();
};

// A server whose keep-alive time runs out drops a request that arrives on a connection it kept
// open, unread. Reads are sent again by Qt; a write must never be written on such a connection,
// since a lost answer cannot tell "unread" from "carried out". Here the server keeps an idle
// connection 1.5 s, longer than we do and shorter than the pauses between the requests.
void HttpTransportTest::writesNeverMeetAClosingKeptAliveConnection()
{
    TestEnvironment world;
    auto &backend = world.backend();
    const auto serverKeepAlive = std::chrono::milliseconds(1500);
    QVERIFY(serverKeepAlive > std::chrono::seconds(HttpTransport::idleConnectionLifetimeSeconds));
    backend.setKeepAliveTime(serverKeepAlive);
    const auto pauseBeyondTheServersKeepAlive = [&] { QTest::qWait(int(serverKeepAlive.count()) + 200); };
    // Connections kept alive by earlier reads, as in a real session.
    for (int i = 0; i < 3; ++i)
        QVERIFY(await(world.env().transport().send(HttpRequest{"GET", echoUrl(world)})).isSuccess());
    backend.clearRequests();

    // After a pause, one after the other (sharing a connection), then forty at once.
    pauseBeyondTheServersKeepAlive();
    for (const QByteArray method : {"POST", "PUT", "DELETE", "POST"}) {
        HttpRequest request{method, echoUrl(world)};
        request.body = "{}";
        const HttpResponse response = await(world.env().transport().send(request));
        QVERIFY2(response.isSuccess(), qPrintable(response.errorDescription()));
    }
    std::vector<QCoro::Task<HttpResponse>> race;
    for (int i = 0; i < 40; ++i) {
        HttpRequest request{"POST", echoUrl(world)};
        request.body = QByteArray::number(i);
        race.push_back(world.env().transport().send(request));
    }
    int answered = 0;
    for (auto &task : race) {
        const HttpResponse response = await(std::move(task));
        QVERIFY2(response.isSuccess(), qPrintable(response.errorDescription()));
        ++answered;
    }
    QCOMPARE(answered, 40);
    pauseBeyondTheServersKeepAlive();
    HttpRequest last{"POST", echoUrl(world)};
    last.body = "{}";
    const HttpResponse response = await(world.env().transport().send(last));
    QVERIFY2(response.isSuccess(), qPrintable(response.errorDescription()));
    QCOMPARE(backend.countOf("POST", echo), 43);
    // Reads after a pause too.
    pauseBeyondTheServersKeepAlive();
    QVERIFY(await(world.env().transport().send(HttpRequest{"GET", echoUrl(world)})).isSuccess());
}

// Two writes at once open two connections. Reads every 300 ms then keep one of them busy while
// the other idles past the server's keep-alive; the next two writes at once must not meet it.
void HttpTransportTest::aConnectionLeftIdleBesideABusyOneCarriesNoWrite()
{
    TestEnvironment world;
    auto &backend = world.backend();
    const auto serverKeepAlive = std::chrono::milliseconds(1500);
    backend.setKeepAliveTime(serverKeepAlive);
    const auto twoWritesAtOnce = [&](const QByteArray &tag) {
        std::vector<QCoro::Task<HttpResponse>> both;
        for (const QByteArray &which : {QByteArray("a"), QByteArray("b")}) {
            HttpRequest request;
            request.method = "POST";
            request.url = echoUrl(world);
            request.body = tag + which;
            both.push_back(world.env().transport().send(request));
        }
        for (auto &task : both) {
            const HttpResponse response = await(std::move(task));
            QVERIFY2(response.isSuccess(), qPrintable(response.errorDescription()));
        }
    };
    twoWritesAtOnce("first ");
    QElapsedTimer reading;
    reading.start();
    HttpRequest read;
    read.url = echoUrl(world);
    while (reading.elapsed() < serverKeepAlive.count() + 400) {
        QVERIFY(await(world.env().transport().send(read)).isSuccess());
        QTest::qWait(300);
    }
    twoWritesAtOnce("second ");
    QStringList written;
    for (const RecordedRequest &r : backend.requestsTo("POST", echo))
        written << QString::fromUtf8(r.body);
    written.sort();
    QCOMPARE(written, (QStringList{"first a", "first b", "second a", "second b"}));
}

// Writes beyond the lanes wait for one to come free, and no longer than their own time-out:
// such a write was never sent.
void HttpTransportTest::aWriteWaitsForALaneAtMostItsTimeOut()
{
    TestEnvironment world;
    auto &backend = world.backend();
    backend.overrideRoute("POST", echo, RouteOverride{.delayMs = 1500});
    std::vector<QCoro::Task<HttpResponse>> busy;
    HttpRequest request;
    request.method = "POST";
    request.url = echoUrl(world);
    for (int i = 0; i < WriteLanes::maxLanes; ++i)
        busy.push_back(world.env().transport().send(request));
    request.timeout = 300ms;
    QElapsedTimer waited;
    waited.start();
    const HttpResponse late = await(world.env().transport().send(request));
    QCOMPARE(late.error, TransportError::TimedOut);
    QVERIFY(waited.elapsed() < 1200);
    for (auto &task : busy)
        QVERIFY(await(std::move(task)).isSuccess());
    QCOMPARE(backend.countOf("POST", echo), WriteLanes::maxLanes);
}

void HttpTransportTest::answersAreBounded_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<bool>("fits");
    const QByteArray atLimit(1000, 'a');
    QTest::newRow("at the limit") << atLimit << QByteArray() << true;
    QTest::newRow("one byte over") << atLimit + 'a' << QByteArray() << false;
    // Counted as it reads, not as it travels: a small compressed body can unfold to any size.
    QTest::newRow("compressed, unfolds within") << deflated(atLimit) << QByteArray("deflate") << true;
    QTest::newRow("compressed, unfolds beyond") << deflated(QByteArray(200000, 'a')) << QByteArray("deflate") << false;
}

void HttpTransportTest::answersAreBounded()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, encoding);
    QFETCH(bool, fits);
    TestEnvironment world;
    RouteOverride how{.status = 200, .body = body};
    if (!encoding.isEmpty())
        how.headers = {{"Content-Encoding", encoding}};
    world.backend().overrideRoute("GET", echo, how);
    HttpRequest request{"GET", echoUrl(world)};
    request.maxAnswerBytes = 1000;
    const HttpResponse response = await(world.env().transport().send(request));
    QCOMPARE(response.isSuccess(), fits);
    if (fits) {
        QCOMPARE(response.body.size(), 1000);
    } else {
        QCOMPARE(response.error, TransportError::AnswerTooLarge);
        QVERIFY(response.body.isEmpty());
        QCOMPARE(response.errorDescription(), QStringLiteral("The server's answer was too large to read."));
        // A write whose answer was cut off was carried out all the same.
        QVERIFY(Transport::mayHaveArrived(response.error));
    }
}

void HttpTransportTest::theLimitHoldsForTheRealCap()
{
    TestEnvironment world;
    world.backend().overrideRoute("GET", echo, RouteOverride{.status = 200, .body = QByteArray(Transport::maxAnswerBytes + 1, 'a')});
    const HttpResponse response = await(world.env().transport().send(HttpRequest{"GET", echoUrl(world)}));
    QCOMPARE(response.error, TransportError::AnswerTooLarge);
    // The user reads what failed, in the client's words.
    QCOMPARE(AuthorizedRequest::transportError(response.error).errorDescription(),
             QStringLiteral("The server's answer was too large to read."));
}

// A status that came with a body that broke off or will not decompress is no answer to act on.
void HttpTransportTest::brokenAnswersAreNotSuccess()
{
    TestEnvironment world;
    world.backend().overrideRoute("PUT", echo,
                                  RouteOverride{.status = 200, .body = QByteArray("not compressed at all"),
                                                .headers = {{"Content-Encoding", "gzip"}}});
    HttpRequest request{"PUT", echoUrl(world)};
    request.body = "{}";
    const HttpResponse response = await(world.env().transport().send(request));
    QVERIFY(!response.isHttp());
    QCOMPARE(response.error, TransportError::DamagedAnswer);
    QVERIFY(Transport::mayHaveArrived(response.error));
    QCOMPARE(world.backend().countOf("PUT", echo), 1);
}

void HttpTransportTest::failuresSayWhatFailed_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<TransportError>("error");
    QTest::addColumn<QString>("text");
    // A TLS client meeting a server that answers in plain text: the handshake fails.
    QTest::newRow("handshake fails") << "https://127.0.0.1:%1/vantrel-api/v0/echo" << TransportError::TlsFailed
                                     << "A secure connection to the server could not be made, so nothing was sent.";
    QTest::newRow("plain http to another host") << "http://example.com/vantrel-api/v0/echo" << TransportError::InsecureUrl
                                                << "The server address is not secure (it must begin with https), so nothing was sent.";
}

void HttpTransportTest::failuresSayWhatFailed()
{
    QFETCH(QString, address);
    QFETCH(TransportError, error);
    QFETCH(QString, text);
    TestEnvironment world;
    // A server that does not speak TLS: it answers the handshake with plain text.
    QTcpServer plain;
    QVERIFY(plain.listen(QHostAddress::LocalHost));
    QObject::connect(&plain, &QTcpServer::newConnection, &plain, [&plain] {
        while (QTcpSocket *socket = plain.nextPendingConnection()) {
            socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
            socket->flush();
        }
    });
    HttpRequest request{"POST", QUrl(address.contains("%1") ? address.arg(plain.serverPort()) : address)};
    request.body = "{}";
    const HttpResponse response = await(world.env().transport().send(request));
    QCOMPARE(response.error, error);
    QCOMPARE(response.errorDescription(), text);
    QCOMPARE(AuthorizedRequest::transportError(response.error).errorDescription(), text);
    // Neither request was carried out: no "may have arrived" in either case.
    QVERIFY(!Transport::mayHaveArrived(response.error));
    QVERIFY(!AuthorizedRequest::transportError(response.error).isOutcomeUnknown());
    QCOMPARE(world.backend().countOf("POST", echo), 0);
}

QTEST_MAIN(HttpTransportTest)
#include "tst_http_transport.moc"
