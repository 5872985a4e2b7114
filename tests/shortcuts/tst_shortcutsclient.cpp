#include "AccountTesting.h"
#include "account/KeychainManager.h"
#include "account/AuthContext.h"
#include "account/FirebaseAuthError.h"
#include "account/FirebaseAuthManager.h"
#include "core/Console.h"
#include "core/Json.h"
#include "core/UserFacingText.h"
#include "shortcuts/ShortcutsClientV2.h"
#include "DebugLogging.h"
#include "StandInShortcuts.h"
#include "TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// Signs a user in the way the session manager does, with a token the stand-in knows.
QString signIn(TestEnvironment &world, const QString &userId, const QString &email)
{
    const QString token = world.backend().issueToken(userId);
    world.backend().module<StandInShortcuts>().setEmail(userId, email);
    FirebaseUser user;
    user.userId = userId;
    user.email = email;
    user.idToken = token;
    // The session is adopted in memory and then removed from the keychain, so the client can only
    // use the token held in memory.
    adoptStoredSession(world, user);
    world.account().keychain()->clearSession();
    // Clearing here means request counts and lists in a test cover only what the test itself
    // caused.
    world.backend().clearRequests();
    return token;
}

// The session in memory carries another token; nothing is left in the keychain to recover.
void setStoredToken(TestEnvironment &world, const QString &token)
{
    // The current user is dereferenced without a check, so a user must already be signed in, as
    // signIn does.
    auto user = world.account().auth()->currentUser();
    user->idToken = token;
    adoptStoredSession(world, *user);
    world.account().keychain()->clearSession();
}

// Only the name varies between tests; every other field is the same fixed value in each request.
CreateShortcutRequest request(const QString &name)
{
    return {name, QStringLiteral("⌘+⇧+K"), QStringLiteral("Fix:"), QStringLiteral("gpt-4o"), OutputAction::Popup, true, false};
}

// Runs the call with a completion that stores its outcome and counts its calls, then spins the
// event loop through waitUntil until an outcome exists; if none ever arrives it throws
// std::runtime_error.
template<typename T>
ShortcutsClientV2::Outcome<T> waitFor(std::function<void(ShortcutsClientV2::Completion<T>)> call)
{
    std::optional<ShortcutsClientV2::Outcome<T>> outcome;
    int calls = 0;
    call([&](const ShortcutsClientV2::Outcome<T> &o) {
        ++calls;
        outcome = o;
    });
    if (!waitUntil([&] { return outcome.has_value(); }))
        throw std::runtime_error("waitFor: the client never completed the call");
    // One more round of events lets a second, queued completion arrive before the count is
    // checked.
    QCoreApplication::processEvents();
    // Exactly one completion per call is required; zero cannot reach here, and two or more abort
    // the run.
    if (calls != 1)
        qFatal("completion called %d times", calls);
    return *outcome;
}

// Rethrows whatever the outcome holds through get(): an E comes back as a copy, while a success or
// an exception of any other type gives std::nullopt.
template<typename E, typename T>
std::optional<E> failureOf(const ShortcutsClientV2::Outcome<T> &o)
{
    try {
        o.get();
    } catch (const E &e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

// Each private slot is a test case that QTest runs; a slot ending in _data supplies the rows for
// the slot of the same name without that suffix.
class ShortcutsClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTripAgainstTheBackend();
    void requestsCarryTheirHeaders();
    void statedRefusalIsAFailure_data();
    void statedRefusalIsAFailure();
    void undecodableAnswersFail_data();
    void undecodableAnswersFail();
    void unreadableRecordsAreLeftOut_data();
    void unreadableRecordsAreLeftOut();
    void serverErrors_data();
    void serverErrors();
    void noTokenSendsNothing();
    void signedOutFailsWithTheSessionError();
    void unauthorizedIsResentOnce();
    void unauthorizedThenSuccess();
    void recoveryGivesUpAfterTwoEmptyTokens();
    void droppedConnectionIsATransportFailure();
    void onlyTheBackendSaysARecordIsGone_data();
    void onlyTheBackendSaysARecordIsGone();
    void idsAreOnePathSegment_data();
    void idsAreOnePathSegment();
    void seedingAndMigration();
};

// Walks one record through create, get, update, list and delete, then checks that both the list
// and a direct get no longer find it.
void ShortcutsClientTest::roundTripAgainstTheBackend()
{
    TestEnvironment world;
    testing::DebugLogging clear; // compares whole lines, user values included
    signIn(world, "u1", "ann@example.com");
    auto *client = world.content().shortcutsClient();
    ConsoleCapture console;

    // The completion form goes through waitFor so the outcome can be checked; the await() form
    // used elsewhere only yields the value.
    const auto created = waitFor<ShortcutV2>([&](auto done) { client->createShortcut(request("Fix"), done); });
    QVERIFY(created.succeeded());
    QCOMPARE(created.value().name, "Fix");
    QCOMPARE(created.value().userEmail, "ann@example.com");
    QVERIFY(console.contains("ShortcutsClientV2: createShortcut called with request: Fix"));
    QVERIFY(console.contains("ShortcutsClientV2: Successfully created shortcut: Fix"));
    // The console line records the raw status, here 201 for a creation.
    QVERIFY(console.contains("ShortcutsClientV2: makeAuthenticatedRequest - response status: 201"));

    const QString id = created.value().id;
    QCOMPARE(await(client->getShortcut(id)).id, id);

    UpdateShortcutRequest update;
    update.name = QStringLiteral("Fixed");
    const auto updated = waitFor<ShortcutV2>([&](auto done) { client->updateShortcut(id, update, done); });
    QCOMPARE(updated.value().name, "Fixed");
    // One update moves the version from 1 to 2.
    QCOMPARE(updated.value().version, 2);
    // The PUT body holds only the name, so fields of UpdateShortcutRequest left unset are not sent
    // at all.
    QCOMPARE(world.backend().requestsTo("PUT", "/v2/shortcuts/").last().json(), QJsonObject({{"name", "Fixed"}}));

    console.clear();
    const auto list = waitFor<QList<ShortcutV2>>([&](auto done) { client->getUserShortcuts(done); });
    QCOMPARE(list.value().size(), 1);
    QVERIFY(console.contains("ShortcutsClientV2: getUserShortcuts called"));
    QVERIFY(console.contains("ShortcutsClientV2: Successfully got 1 shortcuts"));
    QVERIFY(console.contains("ShortcutsClientV2: - Fixed (ann@example.com)"));

    QVERIFY(waitFor<ShortcutsClientV2::Done>([&](auto done) { client->deleteShortcut(id, done); }).succeeded());
    QCOMPARE(await(client->getUserShortcuts()).size(), 0);
    const auto missing = waitFor<ShortcutV2>([&](auto done) { client->getShortcut(id, done); });
    // A get after deletion fails with a ShortcutsV2Error carrying the backend's status, 404.
    QCOMPARE(failureOf<ShortcutsV2Error>(missing)->status(), 404);
}

// Both a GET and a DELETE must carry the bearer token and a JSON content type but no body; the
// count of 2 shows that nothing else was sent.
void ShortcutsClientTest::requestsCarryTheirHeaders()
{
    TestEnvironment world;
    const QString token = signIn(world, "u1", "ann@example.com");
    world.backend().module<StandInShortcuts>().add("u1", "One", "J");
    auto *client = world.content().shortcutsClient();
    await(client->getUserShortcuts());
    await(client->deleteShortcut(world.backend().module<StandInShortcuts>().shortcutsOf("u1").at(0).value("id").toString()));
    for (const auto &r : world.backend().requests()) {
        QCOMPARE(r.header("authorization"), "Bearer " + token.toUtf8());
        QCOMPARE(r.header("content-type"), "application/json");
        QVERIFY(r.body.isEmpty());
    }
    QCOMPARE(world.backend().requests().size(), 2);
}

// The expected description is "Server error <status>" followed by ": <reason>" only when the
// reason is a string.
void ShortcutsClientTest::statedRefusalIsAFailure_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("key");          // where the reason goes
    QTest::addColumn<QJsonValue>("reason");    // undefined: none sent
    QTest::addColumn<QString>("description");
    QTest::newRow("create, reason in words") << "create" << "message" << QJsonValue("Key combination in use")
                                             << "Server error 201: Key combination in use";
    // A newline inside the reason comes out as a space: "Shortcut is\nlocked" gives "Server error
    // 200: Shortcut is locked".
    QTest::newRow("delete, reason in words") << "delete" << "message" << QJsonValue("Shortcut is\nlocked")
                                             << "Server error 200: Shortcut is locked";
    // A reason under "error" is read just as one under "message".
    QTest::newRow("delete, reason as error") << "delete" << "error" << QJsonValue("Shortcut is locked")
                                             << "Server error 200: Shortcut is locked";
    // With no reason at all, only the status follows "Server error".
    QTest::newRow("list, no reason") << "list" << "message" << QJsonValue(QJsonValue::Undefined) << "Server error 200";
    // A reason of another type is left out: the refusal stays one, never a success nor an
    // answer that cannot be read.
    QTest::newRow("create, reason a number") << "create" << "error" << QJsonValue(42) << "Server error 201";
    QTest::newRow("delete, reason a number") << "delete" << "message" << QJsonValue(42) << "Server error 200";
    QTest::newRow("delete, reason an object") << "delete" << "error" << QJsonValue(QJsonObject{{"code", 7}}) << "Server error 200";
    QTest::newRow("delete, reason an array") << "delete" << "message" << QJsonValue(QJsonArray{"no"}) << "Server error 200";
    QTest::newRow("delete, reason null") << "delete" << "message" << QJsonValue(QJsonValue::Null) << "Server error 200";
    QTest::newRow("delete, nothing else") << "delete" << "message" << QJsonValue(QJsonValue::Undefined) << "Server error 200";
}

// "success": false refuses, whatever else came with it (a usable record included): the caller
// hears a server error, with the reason when the server gave one in words.
void ShortcutsClientTest::statedRefusalIsAFailure()
{
    QFETCH(QString, operation);
    QFETCH(QString, key);
    QFETCH(QJsonValue, reason);
    QFETCH(QString, description);
    TestEnvironment world;
    signIn(world, "u1", "ann@example.com");
    auto *client = world.content().shortcutsClient();
    // The record is complete and readable, so the failure can only come from "success": false.
    const QJsonObject shortcut = Json::parseObject(R"({"id":"x","userEmail":"a","name":"N","keyCombo":"","promptTemplate":"",
        "model":"m","outputAction":"popup","isActive":true,"createdAt":"2025-01-01T00:00:00.000Z","updatedAt":"2025-01-01T00:00:00.000Z","version":1})");
    QJsonObject body{{"success", false}};
    // An undefined reason leaves the key out of the body, rather than sending it as null.
    if (!reason.isUndefined())
        body.insert(key, reason);
    std::exception_ptr failure;
    if (operation == "create") {
        body.insert(QStringLiteral("shortcut"), shortcut);
        world.backend().overrideRoute("POST", "/v2/shortcuts", {201, QJsonDocument(body).toJson()});
        failure = waitFor<ShortcutV2>([&](auto done) { client->createShortcut(request("N"), done); }).error();
    } else if (operation == "delete") {
        world.backend().overrideRoute("DELETE", "/v2/shortcuts/:id", {200, QJsonDocument(body).toJson()});
        failure = waitFor<ShortcutsClientV2::Done>([&](auto done) { client->deleteShortcut(QStringLiteral("x"), done); }).error();
    } else {
        body.insert(QStringLiteral("shortcuts"), QJsonArray{shortcut});
        world.backend().overrideRoute("GET", "/v2/shortcuts", {200, QJsonDocument(body).toJson()});
        failure = waitFor<QList<ShortcutV2>>([&](auto done) { client->getUserShortcuts(done); }).error();
    }
    // An empty exception pointer means the outcome held a value.
    QVERIFY2(failure, "the refusal was taken for a success");
    // Rethrowing exposes the exception's type: a ShortcutsV2Error is checked further, and anything
    // else fails the row with its text.
    try {
        std::rethrow_exception(failure);
    } catch (const ShortcutsV2Error &e) {
        QCOMPARE(e.kind(), ShortcutsV2Error::Kind::ServerError);
        QCOMPARE(e.errorDescription(), description);
    } catch (...) {
        QFAIL(qPrintable(QStringLiteral("not a server error: ") + errorText(std::current_exception())));
    }
}

// Each row answers a list request with something that cannot be read as a list: an empty 204, a
// body that is not JSON, "shortcuts" as an object, or no "shortcuts" at all.
void ShortcutsClientTest::undecodableAnswersFail_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("204 without a body") << 204 << QByteArray();
    QTest::newRow("not JSON") << 200 << QByteArray("<html>");
    QTest::newRow("shortcuts not a list") << 200 << QByteArray(R"({"success":true,"shortcuts":{}})");
    QTest::newRow("missing shortcuts") << 200 << QByteArray(R"({"success":true})");
}

void ShortcutsClientTest::undecodableAnswersFail()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    TestEnvironment world;
    signIn(world, "u1", "ann@example.com");
    world.backend().overrideRoute("GET", "/v2/shortcuts", {status, body});
    ConsoleCapture console;
    const auto outcome = waitFor<QList<ShortcutV2>>([&](auto done) { world.content().shortcutsClient()->getUserShortcuts(done); });
    // A 2xx answer that cannot be decoded fails as a JsonDecodeError, not as a server error.
    QVERIFY(failureOf<JsonDecodeError>(outcome).has_value());
    QVERIFY(console.contains("ShortcutsClientV2: Failed to get shortcuts: "));
}

void ShortcutsClientTest::unreadableRecordsAreLeftOut_data()
{
    // An empty field swaps the whole record for the number 42, so it is no object at all.
    QTest::addColumn<QString>("field");   // empty: the record is no object at all
    QTest::addColumn<QJsonValue>("value"); // undefined: the field is left out
    QTest::newRow("unknown output action") << "outputAction" << QJsonValue("banner");
    QTest::newRow("date without fraction") << "createdAt" << QJsonValue("2025-01-01T00:00:00Z");
    QTest::newRow("missing name") << "name" << QJsonValue(QJsonValue::Undefined);
    // A version sent as the text "1" is not taken as the number 1.
    QTest::newRow("version as text") << "version" << QJsonValue("1");
    QTest::newRow("not an object") << "" << QJsonValue();
}

// One record the client cannot read costs the user that shortcut, never the others.
void ShortcutsClientTest::unreadableRecordsAreLeftOut()
{
    QFETCH(QString, field);
    QFETCH(QJsonValue, value);
    TestEnvironment world;
    signIn(world, "u1", "ann@example.com");
    auto &shortcuts = world.backend().module<StandInShortcuts>();
    // add() returns a copy of the stored record, so editing broken changes only what the
    // overridden route sends.
    const QJsonObject first = shortcuts.add("u1", "First", "⌘+J");
    QJsonObject broken = shortcuts.add("u1", "Broken", "⌘+K");
    const QJsonObject last = shortcuts.add("u1", "Last", "⌘+L");
    QJsonValue brokenRecord = 42;
    if (!field.isEmpty()) {
        if (value.isUndefined())
            broken.remove(field);
        else
            broken.insert(field, value);
        brokenRecord = broken;
    }
    const QJsonObject body{{"success", true}, {"shortcuts", QJsonArray{first, brokenRecord, last}}};
    world.backend().overrideRoute("GET", "/v2/shortcuts", {200, QJsonDocument(body).toJson()});

    ConsoleCapture console;
    const QList<ShortcutV2> list = await(world.content().shortcutsClient()->getUserShortcuts());
    // Three records are sent and two come back, in their original order, with the broken middle
    // one dropped.
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).id, first.value("id").toString());
    QCOMPARE(list.at(1).id, last.value("id").toString());
    // A record that is not an object has no id to report, so the log names it "(no id)".
    const QString named = field.isEmpty() ? QStringLiteral("(no id)") : broken.value("id").toString();
    QVERIFY(console.contains(QStringLiteral("ShortcutsClientV2: Skipped shortcut %1, which cannot be read: ").arg(named)));
}

void ShortcutsClientTest::serverErrors_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("description");
    // The backend's error body gives its message; any other body leaves the status alone.
    QTest::newRow("error body") << 400 << QByteArray(R"({"error":"bad_request","message":"Key combination in use","requestId":"r1"})")
                                << "Server error 400: Key combination in use";
    QTest::newRow("nested error body") << 429 << QByteArray(R"({"error":{"code":429,"message":"Slow down"}})") << "Server error 429: Slow down";
    // The 400-character message is cut to UserFacingText::maxCharacters - 1 characters followed by
    // one ellipsis, so the text after the prefix is exactly maxCharacters long.
    QTest::newRow("long message") << 500 << QByteArray(R"({"error":"e","message":")" + QByteArray(400, 'a') + R"("})")
                                  << "Server error 500: " + QString(UserFacingText::maxCharacters - 1, QLatin1Char('a')) + QStringLiteral("…");
    // A message containing markup is dropped entirely, leaving only the status.
    QTest::newRow("markup message") << 500 << QByteArray(R"({"error":"e","message":"<b>bold</b>"})") << "Server error 500";
    QTest::newRow("proxy page") << 502 << QByteArray("<html><head><title>502 Bad Gateway</title></head><body>nginx</body></html>") << "Server error 502";
    QTest::newRow("empty body") << 500 << QByteArray() << "Server error 500";
    QTest::newRow("text body") << 503 << QByteArray("down for maintenance") << "Server error 503";
    // Bytes that are not valid UTF-8 leave only the status.
    QTest::newRow("not UTF-8") << 502 << QByteArray("\xff\xfe\xfd") << "Server error 502";
    QTest::newRow("JSON without message") << 403 << QByteArray(R"({"error":"forbidden"})") << "Server error 403";
    // The message is read whatever the code beside it looks like.
    QTest::newRow("code a number") << 400 << QByteArray(R"({"error":400,"message":"Key combination in use"})")
                                   << "Server error 400: Key combination in use";
    // A refusal body with "success": false and no "error" still gives its message under a 409.
    QTest::newRow("refusal without a code") << 409 << QByteArray(R"({"success":false,"message":"Key combination in use"})")
                                            << "Server error 409: Key combination in use";
}

void ShortcutsClientTest::serverErrors()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    TestEnvironment world;
    signIn(world, "u1", "ann@example.com");
    world.backend().overrideRoute("GET", "/v2/shortcuts", {status, body});
    const auto outcome = waitFor<QList<ShortcutV2>>([&](auto done) { world.content().shortcutsClient()->getUserShortcuts(done); });
    const auto e = failureOf<ShortcutsV2Error>(outcome);
    QVERIFY(e);
    QCOMPARE(e->kind(), ShortcutsV2Error::Kind::ServerError);
    // QTEST compares against the row's "description" column.
    QTEST(e->errorDescription(), "description");
}

void ShortcutsClientTest::onlyTheBackendSaysARecordIsGone_data()
{
    // The flag is true only for bodies shaped like the backend's own: "error" as a code string or
    // as a nested object, or a stated refusal with "success": false.
    QTest::addColumn<QByteArray>("body"); // with a 404 to a deletion
    QTest::addColumn<bool>("gone");
    QTest::newRow("the backend's error body") << QByteArray(R"({"error":"not_found","message":"Shortcut not found","requestId":"r1"})") << true;
    QTest::newRow("its code alone") << QByteArray(R"({"error":"not_found"})") << true;
    QTest::newRow("a nested error") << QByteArray(R"({"error":{"code":404,"message":"Shortcut not found"}})") << true;
    QTest::newRow("a stated refusal") << QByteArray(R"({"success":false,"message":"Shortcut not found"})") << true;
    QTest::newRow("a proxy's page") << QByteArray("<html><body><h1>404 Not Found</h1></body></html>") << false;
    // A JSON body holding only a message is not enough to count as the backend's answer.
    QTest::newRow("a gateway's message") << QByteArray(R"({"message":"Not Found"})") << false;
    QTest::newRow("other JSON") << QByteArray(R"({"status":404,"detail":"Not Found"})") << false;
    // A JSON list is refused even though its element has the backend's shape.
    QTest::newRow("a JSON list") << QByteArray(R"([{"error":"not_found"}])") << false;
    QTest::newRow("plain text") << QByteArray("Not Found") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

// What answers a 404 is not always the backend: a proxy or a captive portal says nothing about
// the record, and a deletion it answers is not done.
void ShortcutsClientTest::onlyTheBackendSaysARecordIsGone()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, gone);
    TestEnvironment world;
    signIn(world, "u1", "ann@example.com");
    // The designated initializers set the override's status and body members.
    world.backend().overrideRoute("DELETE", "/v2/shortcuts/:id", {.status = 404, .body = body});
    const auto outcome = waitFor<ShortcutsClientV2::Done>([&](auto done) { world.content().shortcutsClient()->deleteShortcut("s1", done); });
    const auto e = failureOf<ShortcutsV2Error>(outcome);
    QVERIFY(e);
    // The status is 404 in every row; only isBackendNotFound tells the backend's answer from any
    // other.
    QCOMPARE(e->status(), 404);
    QCOMPARE(e->isBackendNotFound(), gone);
}

// An empty token in the session fails the call as NotAuthenticated before any request leaves.
void ShortcutsClientTest::noTokenSendsNothing()
{
    TestEnvironment world;
    signIn(world, "u1", "ann@example.com");
    setStoredToken(world, QString());
    // Clearing again means the zero below counts only the call under test.
    world.backend().clearRequests();
    ConsoleCapture console;
    const auto outcome = waitFor<QList<ShortcutV2>>([&](auto done) { world.content().shortcutsClient()->getUserShortcuts(done); });
    QCOMPARE(failureOf<ShortcutsV2Error>(outcome)->kind(), ShortcutsV2Error::Kind::NotAuthenticated);
    QCOMPARE(world.backend().requests().size(), 0);
    QVERIFY(console.contains("ShortcutsClientV2: makeAuthenticatedRequest - No valid token available"));
}

// With nobody signed in, the failure comes from the auth layer as a FirebaseAuthError, and the
// request path is never reached.
void ShortcutsClientTest::signedOutFailsWithTheSessionError()
{
    TestEnvironment world;
    ConsoleCapture console;
    const auto outcome = waitFor<QList<ShortcutV2>>([&](auto done) { world.content().shortcutsClient()->getUserShortcuts(done); });
    const auto e = failureOf<FirebaseAuthError>(outcome);
    QVERIFY(e);
    QCOMPARE(e->errorDescription(), "User is not authenticated");
    QCOMPARE(console.count("makeAuthenticatedRequest"), 0);
    QCOMPARE(world.backend().requests().size(), 0);
}

// Every GET is answered 401: the client refreshes the token once, resends, and the second 401 ends
// the call as NotAuthenticated.
void ShortcutsClientTest::unauthorizedIsResentOnce()
{
    TestEnvironment world;
    signIn(world, "u1", "ann@example.com");
    world.backend().overrideRoute("GET", "/v2/shortcuts", {401, QByteArray(R"({"error":"unauthorized"})")});
    ConsoleCapture console;
    QElapsedTimer timer;
    timer.start();
    const auto outcome = waitFor<QList<ShortcutV2>>([&](auto done) { world.content().shortcutsClient()->getUserShortcuts(done); });
    QCOMPARE(failureOf<ShortcutsV2Error>(outcome)->kind(), ShortcutsV2Error::Kind::NotAuthenticated);
    // Two GETs: the original and exactly one resend.
    QCOMPARE(world.backend().countOf("GET", "/v2/shortcuts"), 2);
    QVERIFY(console.contains("ShortcutsClientV2: Unauthorized - attempting token refresh retry"));
    QVERIFY(console.contains("ShortcutsClientV2: Attempting token refresh (retry 1/3)"));
    QVERIFY(console.contains("ShortcutsClientV2: Token refreshed successfully, retrying request..."));
    // The give-up line appears once, and no second refresh attempt is made.
    QCOMPARE(console.count("ShortcutsClientV2: Token refresh failed after retries, returning unauthorized error"), 1);
    QVERIFY(!console.contains("retry 2/3"));
}

void ShortcutsClientTest::unauthorizedThenSuccess()
{
    TestEnvironment world;
    testing::DebugLogging clear; // compares whole lines, user values included
    signIn(world, "u1", "ann@example.com");
    world.backend().module<StandInShortcuts>().add("u1", "One", "J");
    RouteOverride once{401, QByteArray("expired")};
    once.times = 1;
    world.backend().overrideRoute("GET", "/v2/shortcuts", once);
    ConsoleCapture console;
    const auto list = await(world.content().shortcutsClient()->getUserShortcuts());
    QCOMPARE(list.size(), 1);
    // The raw body of the 401 appears in the log; the DebugLogging guard above lets the full line
    // be compared.
    QVERIFY(console.contains("ShortcutsClientV2: makeAuthenticatedRequest - response data: expired"));
    QCOMPARE(world.backend().countOf("GET", "/v2/shortcuts"), 2);
}

void ShortcutsClientTest::recoveryGivesUpAfterTwoEmptyTokens()
{
    TestEnvironment world;
    signIn(world, "u1", "ann@example.com");
    // The 401 alone triggers recovery, which then finds no token to use.
    world.backend().overrideRoute("GET", "/v2/shortcuts", {401, QByteArray()});
    // The session loses its token once the first request is out.
    bool lost = false;
    QObject::connect(&world.backend(), &StandInBackend::requestRecorded, [&](const QByteArray &method, const QByteArray &target) {
        // The target is matched by its suffix because recorded paths carry a prefix in front of
        // /v2/shortcuts.
        if (lost || method != "GET" || !target.endsWith("/v2/shortcuts"))
            return;
        lost = true;
        setStoredToken(world, QString());
    });
    ConsoleCapture console;
    const auto outcome = waitFor<QList<ShortcutV2>>([&](auto done) { world.content().shortcutsClient()->getUserShortcuts(done); });
    QCOMPARE(failureOf<ShortcutsV2Error>(outcome)->kind(), ShortcutsV2Error::Kind::NotAuthenticated);
    // Refresh never produced a token, so the request was never resent and only one GET went out.
    QCOMPARE(world.backend().countOf("GET", "/v2/shortcuts"), 1);
    QVERIFY(console.contains("ShortcutsClientV2: Attempting token refresh (retry 1/3)"));
    // Attempt 1 fails, the client waits one second, attempt 2 fails, and it gives up without a
    // third attempt.
    QVERIFY(console.contains("ShortcutsClientV2: Token refresh failed, retrying in 1 second..."));
    QVERIFY(console.contains("ShortcutsClientV2: Attempting token refresh (retry 2/3)"));
    QVERIFY(console.contains("ShortcutsClientV2: Token refresh failed after retries, returning unauthorized error"));
    QVERIFY(!console.contains("retry 3/3"));
}

void ShortcutsClientTest::droppedConnectionIsATransportFailure()
{
    TestEnvironment world;
    signIn(world, "u1", "ann@example.com");
    RouteOverride drop;
    // A dropped route closes the connection without any answer, which must surface as a
    // TransportFailure rather than a server error.
    drop.drop = true;
    world.backend().overrideRoute("GET", "/v2/shortcuts/migration-status", drop);
    const auto outcome = waitFor<BackendMigrationStatus>([&](auto done) { world.content().shortcutsClient()->checkMigrationStatus(done); });
    QVERIFY(failureOf<ShortcutsClientV2::TransportFailure>(outcome).has_value());
}

void ShortcutsClientTest::idsAreOnePathSegment_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("path");
    // The id becomes a single percent-encoded segment: "/" is sent as %2F, "?" as %3F and "#" as
    // %23.
    QTest::newRow("slash, query, fragment") << "a/b?c#d" << QByteArray("/vantrel-api/v2/shortcuts/a%2Fb%3Fc%23d");
    // An empty expected path marks ids that URL handling would fold into another endpoint; those
    // must be refused without sending anything.
    QTest::newRow("dot-dot") << ".." << QByteArray();
    QTest::newRow("dot") << "." << QByteArray();
    QTest::newRow("empty") << "" << QByteArray();
    // "migrate" is one ordinary segment, so it goes out unchanged as a DELETE to that path.
    QTest::newRow("migrate") << "migrate" << QByteArray("/vantrel-api/v2/shortcuts/migrate");
    // The space becomes %20 and "€" becomes its three UTF-8 bytes, %E2%82%AC.
    QTest::newRow("space and unicode") << "a b€" << QByteArray("/vantrel-api/v2/shortcuts/a%20b%E2%82%AC");
}

void ShortcutsClientTest::idsAreOnePathSegment()
{
    QFETCH(QString, id);
    TestEnvironment world;
    signIn(world, "u1", "ann@example.com");
    QFETCH(QByteArray, path);
    const auto outcome = waitFor<ShortcutsClientV2::Done>([&](auto done) { world.content().shortcutsClient()->deleteShortcut(id, done); });
    // Every row fails; the rows differ only in whether a request went out and to which path.
    QVERIFY(!outcome.succeeded());
    if (path.isEmpty()) {
        // Folded into another endpoint by URL handling: refused before anything is sent.
        QCOMPARE(failureOf<ShortcutsV2Error>(outcome)->kind(), ShortcutsV2Error::Kind::InvalidData);
        QCOMPARE(world.backend().requests().size(), 0);
        return;
    }
    QCOMPARE(world.backend().requests().size(), 1);
    QTEST(world.backend().requests().at(0).path, "path");
    QCOMPARE(world.backend().requests().at(0).method, "DELETE");
}

// Seeds defaults twice, migrates two local records, checks the migration status, then makes
// seeding fail and checks what the ending signal reported each time.
void ShortcutsClientTest::seedingAndMigration()
{
    TestEnvironment world;
    signIn(world, "u1", "ann@example.com");
    auto *client = world.content().shortcutsClient();
    ConsoleCapture console;
    // What the shortcut list follows: each seeding, however it ended.
    QSignalSpy seeded(client, &ShortcutsClientV2::defaultShortcutsSeedingEnded);
    // The first seeding gives {3, 0, 0} and the second {0, 3, 0}, so the three defaults are
    // created once only.
    QCOMPARE(await(client->seedDefaultShortcuts()), (SeedingResult{3, 0, 0}));
    QVERIFY(console.contains("ShortcutsClientV2: seedDefaultShortcuts called"));
    QVERIFY(console.contains("ShortcutsClientV2: Using baseURL: " + world.backend().baseUrl().toString()));
    QCOMPARE(await(client->seedDefaultShortcuts()), (SeedingResult{0, 3, 0}));
    // The seeding request is sent with an empty body.
    QVERIFY(world.backend().requestsTo("POST", "/v2/shortcuts/seed-defaults").at(0).body.isEmpty());

    // Before migration, the status reports migration as not done.
    QVERIFY(!await(client->checkMigrationStatus()).migrationDone);
    MigrationRequest migration;
    migration.shortcuts.append({"-1", "Mine", "⌥+L", "P", "m", OutputAction::Clipboard, true, std::nullopt, "2025-01-01T00:00:00.000Z"});
    migration.shortcuts.append({"-2", "Clash", "⌘+⇧+G", "P", "m", OutputAction::Popup, true, std::nullopt, "2025-01-01T00:00:00.000Z"});
    // Of the two local records, the result is {1, 1, 0}, and the status afterwards counts 1
    // migrated with a timestamp.
    QCOMPARE(await(client->migrateLocalShortcuts(migration)), (MigrationResult{1, 1, 0}));
    const auto status = await(client->checkMigrationStatus());
    QVERIFY(status.migrationDone);
    QVERIFY(status.migratedAt.has_value());
    QCOMPARE(status.migratedCount, std::optional<qint64>(1));

    // A 500 with a message makes the third seeding fail, and its description is logged with the
    // error's type.
    world.backend().overrideRoute("POST", "/v2/shortcuts/seed-defaults", {500, QByteArray(R"({"error":"internal","message":"boom"})")});
    const auto failed = waitFor<SeedingResult>([&](auto done) { client->seedDefaultShortcuts(done); });
    QVERIFY(!failed.succeeded());
    QVERIFY(console.contains("ShortcutsClientV2: Failed to seed default shortcuts: Server error 500: boom"));
    QVERIFY(console.contains("ShortcutsClientV2: Error type: ShortcutsV2Error"));
    using Outcome = SeedingEnd::Outcome;
    // Three seedings give three signals, the failed one included: Seeded with 3, Seeded with 0,
    // then Failed with 0.
    QCOMPARE(seeded.size(), 3);
    QCOMPARE(seeded.at(0).at(0).value<SeedingEnd>(), (SeedingEnd{Outcome::Seeded, 3}));
    QCOMPARE(seeded.at(1).at(0).value<SeedingEnd>(), (SeedingEnd{Outcome::Seeded, 0}));
    QCOMPARE(seeded.at(2).at(0).value<SeedingEnd>(), (SeedingEnd{Outcome::Failed, 0}));
}

// The test runs on a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(ShortcutsClientTest)
#include "tst_shortcutsclient.moc"
