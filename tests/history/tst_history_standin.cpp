/*
 * Sends real HTTP requests to the StandInHistory module of the test backend: each test fills
 * per-user records directly, issues a token, sends requests through the environment's transport
 * with call, and checks both the JSON replies and the module's stored state. The tests cover
 * cursor paging, the list filters, the hide, delete, shortcuts and stats endpoints, how new runs
 * are dated against an injected clock, and token checks. Each test builds its own TestEnvironment.
 */
#include "StandInHistory.h"
#include "TestEnvironment.h"

#include "core/HttpTransport.h"
#include "core/Json.h"
#include "core/UrlPath.h"

#include <QJsonArray>
#include <QUrlQuery>
#include <QTest>

using namespace vantrel;
using namespace vantrel::testing;

namespace {
// status is 0 when the response carried none, and json stays empty when the body is not a JSON
// object, as with a 204.
struct Answer {
    int status = 0;
    QJsonObject json;
    QByteArray body;
};

// pathAndQuery is appended to the base URL as is, so callers must percent-encode it, and
// StrictMode makes a malformed URL invalid. Only a non-empty token adds the Authorization header,
// and only POST and PUT carry a JSON body.
Answer call(TestEnvironment &world, const QByteArray &method, const QString &pathAndQuery, const QString &token,
            const QJsonObject &body = {})
{
    HttpRequest request;
    request.method = method;
    request.url = QUrl(world.backend().baseUrl().toString() + pathAndQuery, QUrl::StrictMode);
    if (!token.isEmpty())
        request.setHeader("Authorization", "Bearer " + token.toUtf8());
    if (method == "POST" || method == "PUT") {
        request.setHeader("Content-Type", "application/json");
        request.body = Json::serialize(body);
    }
    const HttpResponse response = await(world.env().transport().send(request));
    Answer a;
    a.status = response.status.value_or(0);
    a.body = response.body;
    // A non-JSON body is not treated as a failure; tests that care check status or body.
    try {
        a.json = Json::parseObject(response.body);
    } catch (const JsonDecodeError &) {
    }
    return a;
}

// Returns the record ids in the order the server listed them.
QStringList ids(const QJsonObject &page)
{
    QStringList out;
    for (const auto &r : page.value("records").toArray())
        out.append(r.toObject().value("id").toString());
    return out;
}
}

class HistoryStandInTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pagesFollowTheCursor();
    void filters_data();
    void filters();
    void hideDeleteAndStatistics();
    void runsAreDatedWhenTheyArrive_data();
    void runsAreDatedWhenTheyArrive();
    void refusesWithoutToken();
};

// Five records for u1 get ids ph_1 to ph_5 and are listed newest first, and u2's record must not
// count in totalCount. lastDoc is the id of the page's last record, and startAfter=ph_2 leaves
// only ph_1, so hasMore turns false. An unknown cursor or a zero limit gets a 400.
void HistoryStandInTest::pagesFollowTheCursor()
{
    TestEnvironment world;
    auto &history = world.backend().module<StandInHistory>();
    for (int i = 0; i < 5; ++i)
        history.add("u1");
    history.add("u2");
    const QString token = world.backend().issueToken("u1");

    const Answer first = call(world, "GET", "/v2/prompt-history?limit=2", token);
    QCOMPARE(first.status, 200);
    QCOMPARE(ids(first.json), (QStringList{"ph_5", "ph_4"}));
    QCOMPARE(first.json.value("hasMore").toBool(), true);
    QCOMPARE(first.json.value("totalCount").toInt(), 5);
    QCOMPARE(first.json.value("lastDoc").toString(), "ph_4");

    const Answer last = call(world, "GET", "/v2/prompt-history?limit=2&startAfter=ph_2", token);
    QCOMPARE(ids(last.json), QStringList{"ph_1"});
    QCOMPARE(last.json.value("hasMore").toBool(), false);
    QCOMPARE(call(world, "GET", "/v2/prompt-history?startAfter=nope", token).status, 400);
    QCOMPARE(call(world, "GET", "/v2/prompt-history?limit=0", token).status, 400);
}

// Records are dated 1, 2 and 3 February, and both date bounds include the 2 February one. The
// search text is percent-encoded so its & is not read as a parameter separator; it matches r1's
// inputText and r3's shortcutName regardless of case.
void HistoryStandInTest::filters_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("shortcut") << "shortcutId=b" << QStringList{"r3"};
    QTest::newRow("status") << "status=error" << QStringList{"r2"};
    QTest::newRow("from") << "dateFrom=2025-02-02T00:00:00Z" << QStringList{"r3", "r2"};
    QTest::newRow("to") << "dateTo=2025-02-02T00:00:00Z" << QStringList{"r2", "r1"};
    QTest::newRow("search across fields, any case") << "searchText=" + QString::fromLatin1(QUrl::toPercentEncoding("TOM & jerry")) << QStringList{"r3", "r1"};
}

void HistoryStandInTest::filters()
{
    QFETCH(QString, query);
    TestEnvironment world;
    auto &history = world.backend().module<StandInHistory>();
    history.add("u1", {{"id", "r1"}, {"shortcutId", "a"}, {"inputText", "tom & jerry"}, {"createdAt", "2025-02-01T00:00:00Z"}});
    history.add("u1", {{"id", "r2"}, {"shortcutId", "a"}, {"status", "error"}, {"createdAt", "2025-02-02T00:00:00Z"}});
    history.add("u1", {{"id", "r3"}, {"shortcutId", "b"}, {"shortcutName", "Tom & Jerry"}, {"createdAt", "2025-02-03T00:00:00Z"}});
    const Answer a = call(world, "GET", "/v2/prompt-history?limit=50&" + query, world.backend().issueToken("u1"));
    QCOMPARE(a.status, 200);
    QTEST(ids(a.json), "expected");
}

// Hiding plain removes it from the list, the shortcut ids and the stats: the two visible records
// give credits 1.5 + 0.5 = 2.0 and an average duration of 100, because third has no durationMs and
// plain's 300 is hidden.
void HistoryStandInTest::hideDeleteAndStatistics()
{
    TestEnvironment world;
    auto &history = world.backend().module<StandInHistory>();
    const QString odd = "a/b?c#d";
    history.add("u1", {{"id", odd}, {"shortcutId", "s1"}, {"creditsCharged", 1.5}, {"durationMs", 100}});
    history.add("u1", {{"id", "plain"}, {"shortcutId", "s2"}, {"status", "error"}, {"durationMs", 300}});
    history.add("u1", {{"id", "third"}, {"shortcutId", "s1"}, {"creditsCharged", 0.5}});
    const QString token = world.backend().issueToken("u1");

    QCOMPARE(call(world, "PUT", "/v2/prompt-history/plain/hide", token).status, 200);
    QVERIFY(history.isHidden("u1", "plain"));
    // The newest record comes first, so third comes before the odd id.
    QCOMPARE(ids(call(world, "GET", "/v2/prompt-history", token).json), (QStringList{"third", odd}));
    QCOMPARE(call(world, "GET", "/v2/prompt-history/shortcuts", token).json.value("shortcutIds").toArray(), QJsonArray{"s1"});

    const QJsonObject stats = call(world, "GET", "/v2/prompt-history/stats", token).json;
    QCOMPARE(stats.value("totalRecords").toInt(), 2);
    QCOMPARE(stats.value("totalCreditsUsed").toDouble(), 2.0);
    QCOMPARE(stats.value("averageDurationMs").toDouble(), 100.0);
    QCOMPARE(stats.value("mostUsedShortcut").toString(), "s1");

    // An id with reserved characters reaches the record as one encoded segment.
    QCOMPARE(call(world, "DELETE", "/v2/prompt-history/" + pathSegment(odd), token).status, 200);
    QCOMPARE(history.records("u1").size(), 2);
    // A second delete of the same id finds nothing.
    QCOMPARE(call(world, "DELETE", "/v2/prompt-history/" + pathSegment(odd), token).status, 404);

    // With emptySuccessStatus set, a successful hide answers with that status and no body; setting
    // it back to 0 lets delete-all return its JSON count.
    history.emptySuccessStatus = 204;
    const Answer hidden = call(world, "PUT", "/v2/prompt-history/third/hide", token);
    QCOMPARE(hidden.status, 204);
    QVERIFY(hidden.body.isEmpty());

    history.emptySuccessStatus = 0;
    // Delete-all counts hidden records too, since plain and third, the two left, are both hidden.
    QCOMPARE(call(world, "DELETE", "/v2/prompt-history", token).json.value("deletedCount").toInt(), 2);
    QVERIFY(history.records("u1").isEmpty());
}

// Rows map the createdAt the client sent to what is stored, and an empty expected value means the
// request is refused. Stored times are UTC with milliseconds, so noon at +02:00 becomes
// 10:00:00.000Z and the clock's 89 ms prints as .089.
void HistoryStandInTest::runsAreDatedWhenTheyArrive_data()
{
    QTest::addColumn<QJsonValue>("sent");
    QTest::addColumn<QString>("stored");
    QTest::newRow("no date: the time of arrival") << QJsonValue() << "2026-03-04T05:06:07.089Z";
    QTest::newRow("the client's own date") << QJsonValue("2026-02-01T10:00:00.500Z") << "2026-02-01T10:00:00.500Z";
    QTest::newRow("with an offset, kept as UTC") << QJsonValue("2026-02-01T12:00:00+02:00") << "2026-02-01T10:00:00.000Z";
    QTest::newRow("not a date: refused") << QJsonValue("yesterday") << "";
}

void HistoryStandInTest::runsAreDatedWhenTheyArrive()
{
    QFETCH(QJsonValue, sent);
    QFETCH(QString, stored);
    TestEnvironment world;
    const QDateTime arrival(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC);
    // Pins the environment clock so the arrival time is known.
    world.env().clock = [arrival] { return arrival; };
    QJsonObject run{{"shortcutId", "s1"}, {"inputText", "in"}, {"outputText", "out"}, {"status", "success"}, {"model", "m"}};
    // The first row's empty value means createdAt is left out of the request.
    if (!sent.isUndefined() && !sent.isNull())
        run.insert("createdAt", sent);
    const QString token = world.backend().issueToken("u1");
    const Answer created = call(world, "POST", "/v2/prompt-history", token, run);
    auto &history = world.backend().module<StandInHistory>();
    // A refused run must leave nothing stored.
    if (stored.isEmpty()) {
        QCOMPARE(created.status, 400);
        QVERIFY(history.records("u1").isEmpty());
        return;
    }
    QCOMPARE(created.status, 200);
    QCOMPARE(history.records("u1").value(0).value("createdAt").toString(), stored);
    // Records added later, with the clock standing still, are still newer.
    history.add("u1", {{"id", "later"}});
    QCOMPARE(ids(call(world, "GET", "/v2/prompt-history", token).json).value(0), "later");
}

// A missing token and an unknown token both get 401, and the refused delete must leave the record
// in place; a valid token for another user sees a count of zero.
void HistoryStandInTest::refusesWithoutToken()
{
    TestEnvironment world;
    world.backend().module<StandInHistory>().add("u1");
    QCOMPARE(call(world, "GET", "/v2/prompt-history", QString()).status, 401);
    QCOMPARE(call(world, "DELETE", "/v2/prompt-history", "forged").status, 401);
    QCOMPARE(world.backend().module<StandInHistory>().records("u1").size(), 1);
    // Another user's token sees nothing of u1.
    QCOMPARE(call(world, "GET", "/v2/prompt-history", world.backend().issueToken("u2")).json.value("totalCount").toInt(), 0);
}

// Runs without a GUI application; the moc include supplies the Q_OBJECT code for the class
// declared in this file.
QTEST_GUILESS_MAIN(HistoryStandInTest)
#include "tst_history_standin.moc"
