#include "account/AuthContext.h"
#include "account/AccountServices.h"
#include "account/KeychainManager.h"
#include "account/FirebaseAuthManager.h"
#include "core/Launch.h"
#include "shortcuts/ActionCounters.h"
#include "shortcuts/CloudShortcutStoreV2.h"
#include "shortcuts/PendingShortcutAdditions.h"
#include "shortcuts/ContentServices.h"
#include "shortcuts/ShortcutsClientV2.h"
#include "AccountTesting.h"
#include "StandInShortcuts.h"
#include "TestEnvironment.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace vantrel;
using namespace std::chrono_literals;
using namespace vantrel::testing;

namespace {

using Store = CloudShortcutStoreV2;

QString signIn(TestEnvironment &world, const QString &userId, const QString &email)
{
    const QString token = world.backend().issueToken(userId);
    world.backend().module<StandInShortcuts>().setEmail(userId, email);
    FirebaseUser user;
    user.userId = userId;
    user.email = email;
    user.idToken = token;
    adoptStoredSession(world, user);
    world.account().keychain()->clearSession();
    return token;
}

void signOut(TestEnvironment &world)
{
    await(world.account().auth()->signOut());
}

Shortcut newShortcut(const QString &name, const QString &keys = QStringLiteral("⌘+⇧+N"))
{
    Shortcut s;
    s.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    s.name = name;
    s.promptTemplate = QStringLiteral("Rewrite:");
    s.llmModel = QStringLiteral("gpt-4o");
    s.keySequence = keys;
    s.createdAt = s.updatedAt = QStringLiteral("2025-01-01T00:00:00.000Z");
    return s;
}

QStringList names(const QList<Shortcut> &list)
{
    QStringList out;
    for (const auto &s : list)
        out.append(s.name);
    return out;
}

QStringList backendNames(TestEnvironment &world, const QString &user)
{
    QStringList out;
    for (const auto &r : world.backend().module<StandInShortcuts>().shortcutsOf(user))
        out.append(r.value("name").toString());
    return out;
}

int listRequests(TestEnvironment &world)
{
    int n = 0;
    for (const auto &r : world.backend().requests())
        n += r.method == "GET" && r.path == "/vantrel-api/v2/shortcuts";
    return n;
}

// A signed-in store that has applied its first list.
Store *loadedStore(TestEnvironment &world, const QString &user = QStringLiteral("u1"), const QString &email = QStringLiteral("ann@example.com"))
{
    signIn(world, user, email);
    Store *store = world.content().shortcuts();
    store->start();
    if (!waitUntil([&] { return store->lastSyncTime().has_value() && !store->isLoading(); }))
        qWarning("the store did not load");
    QCoreApplication::processEvents();
    return store;
}

// Parameters, not lambda captures: they live in the coroutine's frame.
QCoro::Task<void> refreshAndMark(Store *store, bool *done, Store::Reload reload = Store::Reload::Shown)
{
    co_await store->refreshShortcuts(reload);
    *done = true;
}

// The user's last act on the one shortcut there is: it is deleted, or its prompt becomes "Last edit".
void actOnTheOnlyShortcut(Store *store, bool deletes)
{
    if (deletes) {
        store->deleteAt({0});
        QVERIFY(waitUntil([&] { return store->shortcuts().isEmpty(); }));
        return;
    }
    Shortcut row = store->shortcuts().at(0);
    row.promptTemplate = QStringLiteral("Last edit");
    store->updateShortcut(row);
    QVERIFY(waitUntil([&] { return store->shortcuts().size() == 1 && store->shortcuts().at(0).promptTemplate == "Last edit"; }));
}

// At rest, after that act: the backend holds the shortcut with the last edit, or nothing, and the
// list shows just that, synced; the act reached the backend once.
void checkTheLastActHolds(TestEnvironment &world, Store *store, bool deletes)
{
    world.backend().clearOverrides();
    await(store->refreshShortcuts());
    await(store->refreshShortcuts()); // a second read settles nothing more
    const QList<QJsonObject> onBackend = world.backend().module<StandInShortcuts>().shortcutsOf("u1");
    if (deletes) {
        QCOMPARE(onBackend.size(), 0);
        QCOMPARE(store->shortcuts().size(), 0);
        QCOMPARE(world.backend().countOf("DELETE", "/v2/shortcuts/"), 1);
    } else {
        QCOMPARE(onBackend.size(), 1);
        QCOMPARE(onBackend.at(0).value("promptTemplate").toString(), "Last edit");
        QCOMPARE(store->shortcuts().size(), 1);
        QCOMPARE(store->shortcuts().at(0).id, onBackend.at(0).value("id").toString());
        QCOMPARE(store->shortcuts().at(0).promptTemplate, "Last edit");
        int lastEditSent = 0;
        for (const RecordedRequest &put : world.backend().requestsTo("PUT", "/v2/shortcuts/"))
            lastEditSent += put.json().value("promptTemplate").toString() == "Last edit";
        QCOMPARE(lastEditSent, 1);
        QCOMPARE(world.backend().countOf("DELETE", "/v2/shortcuts/"), 0);
    }
    QCOMPARE(store->syncError(), std::nullopt);
    QVERIFY(!world.env().settings()->contains("pending_shortcuts"));
}

// Sends the held answers until the flag is up: each answer may lead to a request held in turn.
bool releaseUntil(TestEnvironment &world, const bool &done)
{
    return waitUntil([&] {
        world.backend().releaseHeldAnswers();
        return done;
    });
}

} // namespace

class CloudShortcutStoreTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signedOutAtCreation();
    void anUnstartedStoreAsksNothing();
    void lifecycleAgainstTheBackend();
    void refreshFailures_data();
    void refreshFailures();
    void refreshWhileSignedOut();
    void anOlderRefreshAnsweringLateChangesNothing();
    void unreadableRecordKeepsTheRest();
    void failedAdditionIsKeptAndRetried();
    void additionWhoseAnswerWasLostIsNotSentAgain_data();
    void additionWhoseAnswerWasLostIsNotSentAgain();
    void pendingEntriesActLocally_data();
    void pendingEntriesActLocally();
    void unreadablePendingEntriesAreNeverWrittenOver_data();
    void unreadablePendingEntriesAreNeverWrittenOver();
    void pendingEntriesBelongToTheirAccount();
    void pendingRetryStopsWhenTheSessionEnds();
    void anAdditionSentByAnOverlappingRead_data();
    void anAdditionSentByAnOverlappingRead();
    void anEditWhileTheAdditionIsSentReachesItsRecord_data();
    void anEditWhileTheAdditionIsSentReachesItsRecord();
    void aChangeWhileARefusedAdditionIsSentAgainGoesOnce_data();
    void aChangeWhileARefusedAdditionIsSentAgainGoesOnce();
    void aChangeOfAnAdditionWhoseAnswerWasLostGoesOnce_data();
    void aChangeOfAnAdditionWhoseAnswerWasLostGoesOnce();
    void anAdditionDeletedWhileAnEarlierOneIsSentIsNotSent();
    void lateAnswersOfAnEndedSessionAreDropped_data();
    void lateAnswersOfAnEndedSessionAreDropped();
    void lateAdditionOfAnEndedSessionStaysWithItsAccount_data();
    void lateAdditionOfAnEndedSessionStaysWithItsAccount();
    void changeOfUnknownEntry();
    void failedChangeAndDeletion();
    void everySignInReloads();
    void accountDeletionIgnoresSignOut();
    void periodicSync();
    void quietReloadShowsAndWritesOnlyWhatChanged();
    void countersNotifyEveryAssignmentAndTheListOnlyChanges();
    void refreshWaitsForTheOperationsUnderWay_data();
    void refreshWaitsForTheOperationsUnderWay();
};

void CloudShortcutStoreTest::signedOutAtCreation()
{
    TestEnvironment world;
    Store *store = world.content().shortcuts();
    store->start();
    QVERIFY(waitUntil([&] { return store->syncError() == Store::signedOutText; }));
    QVERIFY(store->shortcuts().isEmpty());
    QCOMPARE(store->migrationStatus().kind, Store::MigrationStatus::Kind::NotStarted);
    QCOMPARE(world.backend().requests().size(), 0);
}

void CloudShortcutStoreTest::anUnstartedStoreAsksNothing()
{
    TestEnvironment world;
    world.backend().module<StandInShortcuts>().seedDefaults("u1");
    Store *store = world.content().shortcuts();
    QSignalSpy any(store, &Store::changed);
    signIn(world, "u1", "ann@example.com");
    signOut(world);
    signIn(world, "u1", "ann@example.com");
    QTest::qWait(50);
    QCOMPARE(any.size(), 0);
    QCOMPARE(listRequests(world), 0);
    QCOMPARE(world.backend().countOf("GET", "/v3/analytics/usage"), 0);
    QCOMPARE(world.backend().countOf("GET", "/v2/shortcuts/migration-status"), 0);

    // Started, it follows the state it finds.
    store->start();
    QVERIFY(waitUntil([&] { return store->shortcuts().size() == 3 && !store->isLoading(); }));
}

void CloudShortcutStoreTest::lifecycleAgainstTheBackend()
{
    TestEnvironment world;
    auto &backend = world.backend().module<StandInShortcuts>();
    backend.setEmail("u1", "ann@example.com");
    backend.seedDefaults("u1");
    Store *store = loadedStore(world);

    QCOMPARE(names(store->shortcuts()), backendNames(world, "u1"));
    QCOMPARE(store->shortcuts().size(), 3);
    QCOMPARE(store->shortcuts().at(0).keyCode, 5); // ⌘+⇧+G
    QCOMPARE(store->shortcuts().at(0).modifiers, 768);
    QVERIFY(!store->syncError());
    QCOMPARE(store->migrationStatus().kind, Store::MigrationStatus::Kind::Completed);
    QCOMPARE(ShortcutList::decode(world.env().settings()->value("shortcuts").toByteArray()), store->shortcuts());

    // Addition: the backend's record, with the backend's id.
    const Shortcut mine = newShortcut("Mine");
    store->addShortcut(mine);
    QVERIFY(waitUntil([&] { return store->shortcuts().size() == 4; }));
    QCOMPARE(store->shortcuts().last().name, "Mine");
    QVERIFY(store->shortcuts().last().id != mine.id);
    QCOMPARE(backendNames(world, "u1").size(), 4);

    // Change.
    Shortcut changed = store->shortcuts().last();
    changed.name = QStringLiteral("Renamed");
    changed.action = OutputAction::Clipboard;
    store->updateShortcut(changed);
    QVERIFY(waitUntil([&] { return store->shortcuts().last().name == "Renamed"; }));
    QCOMPARE(store->shortcuts().last().action, OutputAction::Clipboard);
    QCOMPARE(backendNames(world, "u1").last(), "Renamed");

    // Deletion by position: the first and the third; a position past the end is ignored.
    store->deleteAt({2, 0, 9});
    QVERIFY(waitUntil([&] { return store->shortcuts().size() == 2; }));
    QCOMPARE(names(store->shortcuts()), QStringList({"Summarize", "Renamed"}));
    QCOMPARE(backendNames(world, "u1"), QStringList({"Summarize", "Renamed"}));
    QCOMPARE(world.backend().countOf("DELETE", "/v2/shortcuts/"), 2);

    signOut(world);
    QVERIFY(waitUntil([&] { return store->shortcuts().isEmpty(); }));
    QCOMPARE(store->syncError(), std::optional<QString>(Store::signedOutText));
    QCOMPARE(store->migrationStatus().kind, Store::MigrationStatus::Kind::NotStarted);
}

void CloudShortcutStoreTest::refreshFailures_data()
{
    QTest::addColumn<int>("status");       // 0: drop the connection; -1: lose the session
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("signInRequired");
    QTest::newRow("server error") << 500 << QByteArray(R"({"error":"internal","message":"Unknown error"})")
                                  << "Server error (500): Unknown error. Please try again later." << 0;
    // Only the backend's error body has a message to show; its own full stop is not doubled,
    // and it stays on one line.
    QTest::newRow("message with full stop") << 503 << QByteArray(R"({"error":"unavailable","message":"Down for maintenance.\nBack soon."})")
                                            << "Server error (503): Down for maintenance. Back soon. Please try again later." << 0;
    QTest::newRow("proxy page") << 502 << QByteArray("<html><head><title>502 Bad Gateway</title></head><body><h1>Bad Gateway</h1></body></html>")
                                << "Server error (502). Please try again later." << 0;
    QTest::newRow("plain text") << 500 << QByteArray("Unknown error") << "Server error (500). Please try again later." << 0;
    QTest::newRow("unauthorized") << 401 << QByteArray() << "Authentication expired. Please sign in again to access your shortcuts." << 1;
    QTest::newRow("dropped") << 0 << QByteArray() << "Failed to load shortcuts from cloud. Please check your internet connection and try again." << 0;
    QTest::newRow("undecodable") << 200 << QByteArray("{}") << "Failed to load shortcuts from cloud. Please check your internet connection and try again." << 0;
    // No session to take a token from: the session has expired, not the connection.
    QTest::newRow("session gone") << -1 << QByteArray() << "Authentication expired. Please sign in again to access your shortcuts." << 1;
}

void CloudShortcutStoreTest::refreshFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    TestEnvironment world;
    world.backend().module<StandInShortcuts>().add("u1", "Kept", "J");
    Store *store = loadedStore(world);
    QCOMPARE(names(store->shortcuts()), QStringList({"Kept"}));
    const QDateTime synced = *store->lastSyncTime();

    if (status == 0) {
        RouteOverride drop;
        drop.drop = true;
        world.backend().overrideRoute("GET", "/v2/shortcuts", drop);
    } else if (status == -1) {
        // The session in memory loses its token, and nothing is stored to recover one from.
        FirebaseUser tokenless = *world.account().auth()->currentUser();
        tokenless.idToken.reset();
        adoptStoredSession(world, tokenless);
        world.account().keychain()->clearSession();
        // The store takes the adoption for a sign-in and refreshes: that refresh ends first.
        QVERIFY(waitUntil([&] { return store->syncError() == std::optional<QString>(Store::sessionExpiredText) && !store->isLoading(); }));
    } else {
        world.backend().overrideRoute("GET", "/v2/shortcuts", {status, body});
    }
    int posted = 0;
    QStringList seenAtPost;
    QObject::connect(store, &Store::signInRequired, store, [&] {
        ++posted;
        seenAtPost.append(store->syncError().value_or(QString()));
    });
    await(store->refreshShortcuts());
    QTEST(store->syncError().value_or(QString()), "text");
    QTEST(posted, "signInRequired");
    if (posted)
        QCOMPARE(seenAtPost.at(0), store->syncError().value_or(QString()));
    QCOMPARE(names(store->shortcuts()), QStringList({"Kept"}));
    QCOMPARE(*store->lastSyncTime(), synced);
    QVERIFY(!store->isLoading());
}

void CloudShortcutStoreTest::refreshWhileSignedOut()
{
    TestEnvironment world;
    Store *store = loadedStore(world);
    AuthStateWriter::signedOut(world);
    QCoreApplication::processEvents();
    world.backend().clearRequests();
    await(store->refreshShortcuts());
    QCOMPARE(store->syncError(), std::optional<QString>(Store::refreshSignedOutText));
    QVERIFY(store->shortcuts().isEmpty());
    QCOMPARE(listRequests(world), 0);
}

// The user presses Retry while an older read still runs: the older one's failure, arriving
// last, must not put the error back over the list the newer one read.
void CloudShortcutStoreTest::anOlderRefreshAnsweringLateChangesNothing()
{
    TestEnvironment world;
    world.backend().module<StandInShortcuts>().add("u1", "Kept", "J");
    Store *store = loadedStore(world);
    // The older read's failure is held until the newer read has been shown. Its request must
    // have reached the backend before the newer one is made, or the newer would take the failure.
    world.backend().overrideRoute("GET", "/v2/shortcuts", {.status = 500, .body = QByteArray("down"), .times = 1, .held = true});
    const int readsBefore = listRequests(world);
    bool olderDone = false;
    launch(refreshAndMark(store, &olderDone), store);
    QVERIFY(waitUntil([&] { return listRequests(world) == readsBefore + 1; }));
    await(store->refreshShortcuts());
    world.backend().releaseHeldAnswers();
    QVERIFY(waitUntil([&] { return olderDone; }));
    QVERIFY(!store->syncError());
    QCOMPARE(names(store->shortcuts()), QStringList({"Kept"}));
    QVERIFY(!store->isLoading());
}

void CloudShortcutStoreTest::unreadableRecordKeepsTheRest()
{
    TestEnvironment world;
    auto &backend = world.backend().module<StandInShortcuts>();
    const QJsonObject kept = backend.add("u1", "Kept", "J");
    QJsonObject odd = backend.add("u1", "Odd", "K");
    odd.insert("outputAction", "banner");
    const QJsonObject body{{"success", true}, {"shortcuts", QJsonArray{kept, odd}}};
    world.backend().overrideRoute("GET", "/v2/shortcuts", {200, QJsonDocument(body).toJson()});
    Store *store = loadedStore(world);
    QCOMPARE(names(store->shortcuts()), QStringList({"Kept"}));
    QVERIFY(!store->syncError());
}

void CloudShortcutStoreTest::failedAdditionIsKeptAndRetried()
{
    TestEnvironment world;
    Store *store = loadedStore(world);
    world.backend().overrideRoute("POST", "/v2/shortcuts", {503, QByteArray(R"({"error":"unavailable","message":"down"})")});
    const Shortcut mine = newShortcut("Mine");
    store->addShortcut(mine);
    QVERIFY(waitUntil([&] { return store->syncError().has_value(); }));
    QCOMPARE(*store->syncError(), "Shortcut saved locally. Cloud sync failed: Server error 503: down");
    QCOMPARE(store->shortcuts(), QList<Shortcut>({mine}));

    // A refresh while the backend still refuses keeps the entry and the message.
    await(store->refreshShortcuts());
    QCOMPARE(store->shortcuts(), QList<Shortcut>({mine}));
    QCOMPARE(*store->syncError(), "Shortcut saved locally. Cloud sync failed: Server error 503: down");
    QVERIFY(world.env().settings()->contains("pending_shortcuts"));

    // Once it accepts, the next refresh creates it, and only once.
    world.backend().clearOverrides();
    await(store->refreshShortcuts());
    QCOMPARE(backendNames(world, "u1"), QStringList({"Mine"}));
    QCOMPARE(names(store->shortcuts()), QStringList({"Mine"}));
    QVERIFY(store->shortcuts().at(0).id != mine.id);
    QVERIFY(!store->syncError());
    QVERIFY(!world.env().settings()->contains("pending_shortcuts"));
    await(store->refreshShortcuts());
    QCOMPARE(backendNames(world, "u1"), QStringList({"Mine"}));
}

void CloudShortcutStoreTest::additionWhoseAnswerWasLostIsNotSentAgain_data()
{
    QTest::addColumn<bool>("reset");
    QTest::addColumn<QString>("error");
    // The answer comes after the client gave up.
    QTest::newRow("answer too late") << false << "Shortcut saved locally. Cloud sync failed: The request timed out.";
    // The connection is reset before any answer byte.
    QTest::newRow("connection reset") << true << "Shortcut saved locally. Cloud sync failed: The network connection was lost.";
}

void CloudShortcutStoreTest::additionWhoseAnswerWasLostIsNotSentAgain()
{
    QFETCH(bool, reset);
    TestEnvironment world;
    world.env().intervals.requestTimeout = 300ms;
    Store *store = loadedStore(world);
    // The backend stores the addition, but its answer never reaches the client.
    RouteOverride lost;
    if (reset)
        lost.resetAfterHandling = true;
    else
        lost.delayMs = 1500;
    lost.times = 1;
    world.backend().overrideRoute("POST", "/v2/shortcuts", lost);
    store->addShortcut(newShortcut("Mine"));
    QVERIFY(waitUntil([&] { return store->syncError().has_value(); }));
    QTEST(*store->syncError(), "error");
    QCOMPARE(world.backend().countOf("POST", "/v2/shortcuts"), 1);
    QCOMPARE(backendNames(world, "u1"), QStringList({"Mine"}));

    await(store->refreshShortcuts());
    QCOMPARE(world.backend().countOf("POST", "/v2/shortcuts"), 1);
    QCOMPARE(backendNames(world, "u1"), QStringList({"Mine"}));
    QCOMPARE(names(store->shortcuts()), QStringList({"Mine"}));
    QCOMPARE(store->shortcuts().at(0).id, world.backend().module<StandInShortcuts>().shortcutsOf("u1").at(0).value("id").toString());
    QVERIFY(!store->syncError());
    QVERIFY(!world.env().settings()->contains("pending_shortcuts"));
}

void CloudShortcutStoreTest::pendingEntriesActLocally_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("kept in the settings") << true;
    // What is stored cannot be read, and is never written over: they last for this run, and act
    // the same.
    QTest::newRow("the settings cannot take them") << false;
}

void CloudShortcutStoreTest::pendingEntriesActLocally()
{
    QFETCH(bool, writable);
    TestEnvironment world;
    const QByteArray unreadable("{\"ann@example.com\": [");
    if (!writable)
        world.env().settings()->setValue("pending_shortcuts", unreadable);
    Store *store = loadedStore(world);
    world.backend().overrideRoute("POST", "/v2/shortcuts", {500, QByteArray()});
    store->addShortcut(newShortcut("First"));
    store->addShortcut(newShortcut("Second"));
    QVERIFY(waitUntil([&] { return store->shortcuts().size() == 2; }));

    Shortcut edited = store->shortcuts().at(0);
    edited.name = QStringLiteral("First, edited");
    store->updateShortcut(edited);
    store->deleteAt({1});
    QVERIFY(waitUntil([&] { return store->shortcuts().size() == 1 && store->shortcuts().at(0).name == "First, edited"; }));
    QCOMPARE(world.backend().countOf("PUT", "/v2/shortcuts"), 0);
    QCOMPARE(world.backend().countOf("DELETE", "/v2/shortcuts"), 0);
    // A read while the backend still refuses keeps what waits, and sends no deleted one.
    await(store->refreshShortcuts());
    QCOMPARE(names(store->shortcuts()), QStringList({"First, edited"}));

    world.backend().clearOverrides();
    const int posts = world.backend().countOf("POST", "/v2/shortcuts");
    await(store->refreshShortcuts());
    QCOMPARE(backendNames(world, "u1"), QStringList({"First, edited"}));
    QCOMPARE(names(store->shortcuts()), QStringList({"First, edited"}));
    QCOMPARE(world.backend().countOf("POST", "/v2/shortcuts"), posts + 1);
    if (!writable)
        QCOMPARE(world.env().settings()->value("pending_shortcuts").toByteArray(), unreadable);
}

void CloudShortcutStoreTest::unreadablePendingEntriesAreNeverWrittenOver_data()
{
    QJsonObject banner = newShortcut("Banner").toJson();
    banner.insert("action", "banner");
    const auto account = [](const QJsonValue &entries) {
        return QJsonDocument(QJsonObject{{"ann@example.com", entries}}).toJson(QJsonDocument::Compact);
    };
    QTest::addColumn<QByteArray>("stored");
    // Whether the account's readable additions can be stored beside what is there.
    QTest::addColumn<bool>("writable");
    QTest::newRow("an entry with an action this version does not know") << account(QJsonArray{banner}) << true;
    QTest::newRow("an entry that is no record") << account(QJsonArray{42}) << true;
    QTest::newRow("the account's entries are no list") << account(QJsonObject{{"x", 1}}) << false;
    QTest::newRow("the stored value is no JSON") << QByteArray("{\"ann@example.com\": [") << false;
}

void CloudShortcutStoreTest::unreadablePendingEntriesAreNeverWrittenOver()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, writable);
    TestEnvironment world;
    QSettings *settings = world.env().settings();
    settings->setValue("pending_shortcuts", stored);
    const auto storedNow = [&] { return settings->value("pending_shortcuts").toByteArray(); };
    const auto storedEntries = [&] { return QJsonDocument::fromJson(storedNow()).object().value("ann@example.com").toArray(); };
    const QJsonArray before = storedEntries();
    Store *store = loadedStore(world);
    QVERIFY(store->shortcuts().isEmpty());

    world.backend().overrideRoute("POST", "/v2/shortcuts", {503, QByteArray(R"({"error":"unavailable","message":"down"})")});
    store->addShortcut(newShortcut("Mine"));
    QVERIFY(waitUntil([&] { return store->syncError().has_value(); }));
    QCOMPARE(names(store->shortcuts()), QStringList({"Mine"}));
    if (!writable) {
        const QString notKept = QStringLiteral("Shortcut could not be saved: the settings file cannot be written. Cloud sync failed: Server error 503: down");
        QCOMPARE(*store->syncError(), notKept);
        QCOMPARE(storedNow(), stored);
        // Kept for the run: each read sends it, and says again that it is not kept.
        await(store->refreshShortcuts());
        QCOMPARE(names(store->shortcuts()), QStringList({"Mine"}));
        QCOMPARE(*store->syncError(), notKept);
        world.backend().clearOverrides();
        await(store->refreshShortcuts());
        QCOMPARE(backendNames(world, "u1"), QStringList({"Mine"}));
        QCOMPARE(names(store->shortcuts()), QStringList({"Mine"}));
        QVERIFY(!store->syncError());
        QCOMPARE(storedNow(), stored);
        return;
    }
    QCOMPARE(*store->syncError(), "Shortcut saved locally. Cloud sync failed: Server error 503: down");
    const QJsonArray withAddition = storedEntries();
    QCOMPARE(withAddition.size(), 2);
    QVERIFY(withAddition.contains(before.at(0)));

    // Once the backend takes the addition, the entry it could not read is still there.
    world.backend().clearOverrides();
    await(store->refreshShortcuts());
    QCOMPARE(backendNames(world, "u1"), QStringList({"Mine"}));
    QCOMPARE(storedEntries(), before);
}

void CloudShortcutStoreTest::pendingEntriesBelongToTheirAccount()
{
    TestEnvironment world;
    Store *store = loadedStore(world);
    world.backend().overrideRoute("POST", "/v2/shortcuts", {500, QByteArray()});
    store->addShortcut(newShortcut("Ann's"));
    QVERIFY(waitUntil([&] { return store->shortcuts().size() == 1; }));
    world.backend().clearOverrides();

    signOut(world);
    signIn(world, "u2", "bob@example.com");
    QVERIFY(waitUntil([&] { return listRequests(world) >= 2 && !store->isLoading(); }));
    await(store->refreshShortcuts());
    QVERIFY(store->shortcuts().isEmpty());
    QVERIFY(backendNames(world, "u2").isEmpty());

    signOut(world);
    signIn(world, "u1", "ann@example.com");
    QVERIFY(waitUntil([&] { return backendNames(world, "u1") == QStringList({"Ann's"}); }));
    QVERIFY(waitUntil([&] { return names(store->shortcuts()) == QStringList({"Ann's"}); }));
}

void CloudShortcutStoreTest::pendingRetryStopsWhenTheSessionEnds()
{
    TestEnvironment world;
    Store *store = loadedStore(world);
    world.backend().overrideRoute("POST", "/v2/shortcuts", {500, QByteArray()});
    store->addShortcut(newShortcut("First"));
    store->addShortcut(newShortcut("Second"));
    QVERIFY(waitUntil([&] { return store->shortcuts().size() == 2; }));

    // The retry of "First" is under way when the user deletes it and another account signs in.
    RouteOverride slow;
    slow.held = true;
    world.backend().overrideRoute("POST", "/v2/shortcuts", slow);
    const int postsBefore = world.backend().countOf("POST", "/v2/shortcuts");
    bool done = false;
    auto refresh = refreshAndMark(store, &done);
    QVERIFY(waitUntil([&] { return world.backend().countOf("POST", "/v2/shortcuts") == postsBefore + 1; }));
    store->deleteAt({0});
    signOut(world);
    signIn(world, "u2", "bob@example.com");
    world.backend().releaseHeldAnswers();
    QVERIFY(waitUntil([&] { return done; }));
    QTest::qWait(700);

    // Ann's remaining addition never goes out under Bob's session.
    QCOMPARE(world.backend().countOf("POST", "/v2/shortcuts"), postsBefore + 1);
    QVERIFY(backendNames(world, "u2").isEmpty());
}

void CloudShortcutStoreTest::anAdditionSentByAnOverlappingRead_data()
{
    QTest::addColumn<bool>("accepted"); // the backend's answer to the addition sent again
    QTest::newRow("refused again") << false;
    QTest::newRow("accepted now") << true;
}

// Two reads overlap (the hot keys' pass and the window's own): the older one sends the refused
// addition again; the newer one finds it under way and waits for its outcome rather than send it
// again or show its list without it. The failure stays on show until the outcome is in, and that
// outcome shows, whichever read ends last.
void CloudShortcutStoreTest::anAdditionSentByAnOverlappingRead()
{
    QFETCH(bool, accepted);
    TestEnvironment world;
    Store *store = loadedStore(world);
    const QByteArray down(R"({"error":"internal","message":"Database unavailable"})");
    world.backend().overrideRoute("POST", "/v2/shortcuts", {500, down});
    store->addShortcut(newShortcut("Mine"));
    const QString text = QStringLiteral("Shortcut saved locally. Cloud sync failed: Server error 500: Database unavailable");
    QVERIFY(waitUntil([&] { return store->syncError() == text; }));
    const int posts = world.backend().countOf("POST", "/v2/shortcuts");

    RouteOverride held;
    if (!accepted) {
        held.status = 500;
        held.body = down;
    }
    held.held = true;
    world.backend().overrideRoute("POST", "/v2/shortcuts", held);
    bool cleared = false;
    QObject::connect(store, &Store::syncErrorChanged, store, [&] { cleared = cleared || !store->syncError(); });
    bool olderDone = false;
    bool newerDone = false;
    auto older = refreshAndMark(store, &olderDone, Store::Reload::Quiet);
    QVERIFY(waitUntil([&] { return world.backend().heldAnswers() == 1; }));
    QSignalSpy waits(store->findChild<PendingShortcutAdditions *>(), &PendingShortcutAdditions::waitsForSending);
    auto newer = refreshAndMark(store, &newerDone, Store::Reload::Quiet);
    QVERIFY(waitUntil([&] { return waits.count() == 1; }));
    QVERIFY(!newerDone);
    QCOMPARE(store->syncError(), std::optional<QString>(text));

    world.backend().releaseHeldAnswers();
    QVERIFY(waitUntil([&] { return olderDone && newerDone; }));
    QCOMPARE(world.backend().countOf("POST", "/v2/shortcuts"), posts + 1);
    QCOMPARE(names(store->shortcuts()), QStringList({"Mine"}));
    if (!accepted) {
        QVERIFY(!cleared);
        QCOMPARE(store->syncError(), std::optional<QString>(text));
        return;
    }
    QCOMPARE(store->syncError(), std::nullopt);
    const QList<QJsonObject> onBackend = world.backend().module<StandInShortcuts>().shortcutsOf("u1");
    QCOMPARE(onBackend.size(), 1);
    QCOMPARE(store->shortcuts().at(0).id, onBackend.at(0).value("id").toString());
}

void CloudShortcutStoreTest::anEditWhileTheAdditionIsSentReachesItsRecord_data()
{
    QTest::addColumn<bool>("editedAgain"); // edited again while the first edit is sent; else that sending is refused
    QTest::addColumn<QString>("kept");     // the prompt the backend must end with
    QTest::newRow("edited again while the edit is sent") << true << "Second edit";
    QTest::newRow("the edit sent after the creation refused") << false << "First edit";
}

// A refused addition is sent again by a read, and edited while its creation is under way: the edit
// follows the creation to the record. Whatever becomes of that edit's sending, the user's latest
// edit is what the backend ends with, on one record, and what the list shows.
void CloudShortcutStoreTest::anEditWhileTheAdditionIsSentReachesItsRecord()
{
    QFETCH(bool, editedAgain);
    QFETCH(QString, kept);
    TestEnvironment world;
    Store *store = loadedStore(world);
    world.backend().overrideRoute("POST", "/v2/shortcuts", {500, QByteArray()});
    store->addShortcut(newShortcut("Mine"));
    QVERIFY(waitUntil([&] { return store->syncError().has_value(); }));

    RouteOverride held;
    held.held = true;
    held.actOnRelease = true;
    world.backend().overrideRoute("POST", "/v2/shortcuts", held);
    RouteOverride followUp;
    followUp.times = 1;
    if (editedAgain) {
        followUp.held = true;
        followUp.actOnRelease = true;
    } else {
        followUp.status = 500;
        followUp.body = QByteArray(R"({"error":"internal","message":"Database unavailable"})");
    }
    world.backend().overrideRoute("PUT", "/v2/shortcuts/:id", followUp);
    bool done = false;
    auto refresh = refreshAndMark(store, &done);
    QVERIFY(waitUntil([&] { return world.backend().heldAnswers() == 1; }));
    Shortcut edited = store->shortcuts().at(0);
    edited.promptTemplate = QStringLiteral("First edit");
    store->updateShortcut(edited);
    QVERIFY(waitUntil([&] { return store->shortcuts().at(0).promptTemplate == "First edit"; }));
    world.backend().releaseHeldAnswers();
    if (editedAgain) {
        QVERIFY(waitUntil([&] { return world.backend().countOf("PUT", "/v2/shortcuts") == 1 && world.backend().heldAnswers() == 1; }));
        edited.promptTemplate = QStringLiteral("Second edit");
        store->updateShortcut(edited);
        QVERIFY(waitUntil([&] { return store->shortcuts().at(0).promptTemplate == "Second edit"; }));
        world.backend().releaseHeldAnswers();
    }
    QVERIFY(waitUntil([&] { return done; }));
    await(store->refreshShortcuts());

    const QList<QJsonObject> onBackend = world.backend().module<StandInShortcuts>().shortcutsOf("u1");
    QCOMPARE(onBackend.size(), 1);
    QCOMPARE(onBackend.at(0).value("promptTemplate").toString(), kept);
    QCOMPARE(store->shortcuts().size(), 1);
    QCOMPARE(store->shortcuts().at(0).id, onBackend.at(0).value("id").toString());
    QCOMPARE(store->shortcuts().at(0).promptTemplate, kept);
    QCOMPARE(world.backend().countOf("PUT", "/v2/shortcuts"), 2);
    QVERIFY(!store->syncError());
    QVERIFY(!world.env().settings()->contains("pending_shortcuts"));
}

void CloudShortcutStoreTest::aChangeWhileARefusedAdditionIsSentAgainGoesOnce_data()
{
    QTest::addColumn<bool>("duringFollowUp"); // else while the creation is under way
    QTest::addColumn<bool>("deletes");        // else the user edits it
    QTest::addColumn<bool>("lost");           // the backend makes it, but the connection is reset before its answer
    QTest::newRow("edited while the creation is under way") << false << false << false;
    QTest::newRow("deleted while the creation is under way") << false << true << false;
    QTest::newRow("edited while the creation is under way, its answer lost") << false << false << true;
    QTest::newRow("deleted while the creation is under way, its answer lost") << false << true << true;
    QTest::newRow("edited while the edit that follows the creation is under way") << true << false << false;
    QTest::newRow("deleted while the edit that follows the creation is under way") << true << true << false;
}

// A refused addition is sent again by a read. The user edits or deletes it at some moment of that
// sending (after an edit made during the creation, whose sending follows the creation): whatever
// the moment, the backend ends with what the user did, reached once, and the list shows it.
void CloudShortcutStoreTest::aChangeWhileARefusedAdditionIsSentAgainGoesOnce()
{
    QFETCH(bool, duringFollowUp);
    QFETCH(bool, deletes);
    QFETCH(bool, lost);
    TestEnvironment world;
    Store *store = loadedStore(world);
    world.backend().overrideRoute("POST", "/v2/shortcuts", {500, QByteArray()});
    store->addShortcut(newShortcut("Mine"));
    QVERIFY(waitUntil([&] { return store->syncError().has_value(); }));

    RouteOverride held;
    held.held = true;
    held.actOnRelease = true;
    world.backend().overrideRoute("PUT", "/v2/shortcuts/:id", held);
    held.resetAfterHandling = lost;
    held.times = 1;
    world.backend().overrideRoute("POST", "/v2/shortcuts", held);
    bool done = false;
    auto refresh = refreshAndMark(store, &done);
    QVERIFY(waitUntil([&] { return world.backend().heldAnswers() == 1; }));
    if (duringFollowUp) {
        Shortcut edited = store->shortcuts().at(0);
        edited.promptTemplate = QStringLiteral("First edit");
        store->updateShortcut(edited);
        QVERIFY(waitUntil([&] { return store->shortcuts().at(0).promptTemplate == "First edit"; }));
        world.backend().releaseHeldAnswers();
        QVERIFY(waitUntil([&] { return world.backend().countOf("PUT", "/v2/shortcuts/") == 1 && world.backend().heldAnswers() == 1; }));
    }
    actOnTheOnlyShortcut(store, deletes);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(releaseUntil(world, done));
    checkTheLastActHolds(world, store, deletes);
}

void CloudShortcutStoreTest::aChangeOfAnAdditionWhoseAnswerWasLostGoesOnce_data()
{
    QTest::addColumn<int>("moment");
    QTest::addColumn<bool>("deletes"); // else the user edits it
    // 0: before any read; 1: while a read sends an edit of it to its record; 2: once that sending
    // was refused; 3: once its record shows, a later edit having waited for that sending, while
    // the next read is under way.
    const char *moments[] = {"before any read", "while a read sends an earlier edit", "once the earlier edit was refused",
                             "while the next read is under way, its record on show"};
    for (int moment = 0; moment < 4; ++moment) {
        QTest::addRow("edited %s", moments[moment]) << moment << false;
        QTest::addRow("deleted %s", moments[moment]) << moment << true;
    }
}

// The backend makes an addition, but its answer is lost. The user edits or deletes it at some
// moment of its settling: whatever the moment, the backend ends with what the user did, reached
// once, on one record, and the list shows it.
void CloudShortcutStoreTest::aChangeOfAnAdditionWhoseAnswerWasLostGoesOnce()
{
    QFETCH(int, moment);
    QFETCH(bool, deletes);
    TestEnvironment world;
    world.env().intervals.requestTimeout = 300ms;
    Store *store = loadedStore(world);
    RouteOverride lost;
    lost.delayMs = 1500;
    lost.times = 1;
    world.backend().overrideRoute("POST", "/v2/shortcuts", lost);
    store->addShortcut(newShortcut("Mine"));
    QVERIFY(waitUntil([&] { return store->syncError().has_value(); }));
    QCOMPARE(backendNames(world, "u1"), QStringList({"Mine"}));
    const QString recordId = world.backend().module<StandInShortcuts>().shortcutsOf("u1").at(0).value("id").toString();
    const auto edit = [&](const QString &prompt) {
        Shortcut row = store->shortcuts().at(0);
        row.promptTemplate = prompt;
        store->updateShortcut(row);
        return waitUntil([&] { return store->shortcuts().at(0).promptTemplate == prompt; });
    };

    if (moment == 0) {
        actOnTheOnlyShortcut(store, deletes);
        if (QTest::currentTestFailed())
            return;
        await(store->refreshShortcuts());
    } else if (moment == 2) {
        QVERIFY(edit(QStringLiteral("First edit")));
        world.backend().overrideRoute("PUT", "/v2/shortcuts/:id", {.status = 500, .times = 1});
        await(store->refreshShortcuts());
        QVERIFY(store->syncError().has_value());
        actOnTheOnlyShortcut(store, deletes);
        if (QTest::currentTestFailed())
            return;
        await(store->refreshShortcuts());
    } else {
        QVERIFY(edit(QStringLiteral("First edit")));
        RouteOverride held;
        held.held = true;
        held.actOnRelease = true;
        held.times = 1;
        world.backend().overrideRoute("PUT", "/v2/shortcuts/:id", held);
        bool done = false;
        bool otherDone = true;
        launch(refreshAndMark(store, &done), store);
        QVERIFY(waitUntil([&] { return world.backend().heldAnswers() == 1; }));
        if (moment == 3) {
            // Edited again, and another read waits for the edit under way; the next read's answer
            // is held, and the user acts once the list shows the record.
            QVERIFY(edit(QStringLiteral("Second edit")));
            QSignalSpy waits(store->findChild<PendingShortcutAdditions *>(), &PendingShortcutAdditions::waitsForSending);
            otherDone = false;
            launch(refreshAndMark(store, &otherDone), store);
            QVERIFY(waitUntil([&] { return waits.count() == 1; }));
            world.backend().overrideRoute("GET", "/v2/shortcuts", held);
            world.backend().releaseHeldAnswers();
            QVERIFY(waitUntil([&] { return store->shortcuts().size() == 1 && store->shortcuts().at(0).id == recordId; }));
        }
        actOnTheOnlyShortcut(store, deletes);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(releaseUntil(world, done));
        QVERIFY(releaseUntil(world, otherDone));
    }
    QCOMPARE(world.backend().countOf("POST", "/v2/shortcuts"), 1);
    checkTheLastActHolds(world, store, deletes);
}

// Two refused additions are sent again by a read, one by one. The user deletes the second while
// the first is on its way: the second is not sent at all, so nothing has to be deleted.
void CloudShortcutStoreTest::anAdditionDeletedWhileAnEarlierOneIsSentIsNotSent()
{
    TestEnvironment world;
    Store *store = loadedStore(world);
    world.backend().overrideRoute("POST", "/v2/shortcuts", {500, QByteArray()});
    store->addShortcut(newShortcut("First"));
    QVERIFY(waitUntil([&] { return store->shortcuts().size() == 1; }));
    store->addShortcut(newShortcut("Second", QStringLiteral("⌘+⇧+2")));
    QVERIFY(waitUntil([&] { return store->shortcuts().size() == 2; }));

    RouteOverride held;
    held.held = true;
    held.actOnRelease = true;
    held.times = 1;
    world.backend().overrideRoute("POST", "/v2/shortcuts", held);
    const int posts = world.backend().countOf("POST", "/v2/shortcuts");
    bool done = false;
    auto refresh = refreshAndMark(store, &done);
    QVERIFY(waitUntil([&] { return world.backend().heldAnswers() == 1; }));
    QCOMPARE(names(store->shortcuts()), QStringList({"First", "Second"}));
    store->deleteAt({1});
    QVERIFY(waitUntil([&] { return store->shortcuts().size() == 1; }));
    QVERIFY(releaseUntil(world, done));
    await(store->refreshShortcuts());

    QCOMPARE(backendNames(world, "u1"), QStringList({"First"}));
    QCOMPARE(names(store->shortcuts()), QStringList({"First"}));
    QCOMPARE(world.backend().countOf("POST", "/v2/shortcuts"), posts + 1);
    QCOMPARE(world.backend().countOf("DELETE", "/v2/shortcuts/"), 0);
    QCOMPARE(store->syncError(), std::nullopt);
}

void CloudShortcutStoreTest::lateAnswersOfAnEndedSessionAreDropped_data()
{
    QTest::addColumn<bool>("otherUser");
    QTest::newRow("sign-out") << false;
    QTest::newRow("another user signs in") << true;
}

void CloudShortcutStoreTest::lateAnswersOfAnEndedSessionAreDropped()
{
    QFETCH(bool, otherUser);
    TestEnvironment world;
    auto &backend = world.backend().module<StandInShortcuts>();
    backend.add("u1", "Ann's", "J");
    backend.add("u2", "Bob's", "K");
    Store *store = loadedStore(world);

    // Ann's read answers only once her session has ended.
    RouteOverride late;
    late.times = 1;
    late.held = true;
    world.backend().overrideRoute("GET", "/v2/shortcuts", late);
    bool done = false;
    auto refresh = refreshAndMark(store, &done);
    QVERIFY(waitUntil([&] { return listRequests(world) == 2; }));

    bool annAfterwards = false;
    signOut(world);
    if (otherUser)
        signIn(world, "u2", "bob@example.com");
    QObject::connect(store, &Store::shortcutsChanged, store, [&] { annAfterwards = annAfterwards || names(store->shortcuts()).contains("Ann's"); });
    world.backend().releaseHeldAnswers();
    QVERIFY(waitUntil([&] { return done; }));
    QVERIFY(waitUntil([&] { return !store->isLoading(); }));
    // Bob's own load (its migration check, then his list) may still be under way on a loaded
    // machine: his list is waited for, Ann's must never have shown meanwhile.
    if (otherUser)
        QVERIFY(waitUntil([&] { return names(store->shortcuts()) == QStringList({"Bob's"}); }));
    QVERIFY(!annAfterwards);
    QVERIFY(!names(store->shortcuts()).contains("Ann's"));
    if (!otherUser)
        QVERIFY(store->shortcuts().isEmpty());
}

void CloudShortcutStoreTest::lateAdditionOfAnEndedSessionStaysWithItsAccount_data()
{
    QTest::addColumn<int>("status"); // 0: the backend accepts the addition
    QTest::addColumn<bool>("otherUser");
    QTest::newRow("accepted, sign-out") << 0 << false;
    QTest::newRow("accepted, another user") << 0 << true;
    QTest::newRow("refused, sign-out") << 503 << false;
    QTest::newRow("refused, another user") << 503 << true;
}

void CloudShortcutStoreTest::lateAdditionOfAnEndedSessionStaysWithItsAccount()
{
    QFETCH(int, status);
    QFETCH(bool, otherUser);
    TestEnvironment world;
    world.backend().module<StandInShortcuts>().add("u2", "Bob's", "K");
    Store *store = loadedStore(world);

    // The addition's answer arrives only once Ann's session has ended.
    RouteOverride late;
    late.times = 1;
    late.held = true;
    if (status)
        late.status = status;
    world.backend().overrideRoute("POST", "/v2/shortcuts", late);
    store->addShortcut(newShortcut("Ann's"));
    QVERIFY(waitUntil([&] { return world.backend().countOf("POST", "/v2/shortcuts") == 1; }));
    signOut(world);
    if (otherUser)
        signIn(world, "u2", "bob@example.com");
    world.backend().releaseHeldAnswers();
    QTest::qWait(500);
    QVERIFY(waitUntil([&] { return !store->isLoading(); }));

    QVERIFY(!names(store->shortcuts()).contains("Ann's"));
    if (otherUser) {
        QCOMPARE(names(store->shortcuts()), QStringList({"Bob's"}));
        QVERIFY(!store->syncError());
    } else {
        QCOMPARE(*store->syncError(), Store::signedOutText);
    }
    // Ann still gets it: from the backend, or from the retry of her next session.
    world.backend().clearOverrides();
    signOut(world);
    signIn(world, "u1", "ann@example.com");
    QVERIFY(waitUntil([&] { return names(store->shortcuts()) == QStringList({"Ann's"}) && !store->isLoading(); }));
    QCOMPARE(backendNames(world, "u1"), QStringList({"Ann's"}));
}

void CloudShortcutStoreTest::changeOfUnknownEntry()
{
    TestEnvironment world;
    Store *store = loadedStore(world);
    const QDateTime before = *store->lastSyncTime();
    QTest::qWait(5);
    // Known to the backend, not (yet) to the store.
    const QJsonObject record = world.backend().module<StandInShortcuts>().add("u1", "Elsewhere", "J");
    Shortcut s = newShortcut("Changed");
    s.id = record.value("id").toString();
    store->updateShortcut(s);
    QVERIFY(waitUntil([&] { return *store->lastSyncTime() > before; }));
    QVERIFY(store->shortcuts().isEmpty());
    QCOMPARE(backendNames(world, "u1"), QStringList({"Changed"}));
}

void CloudShortcutStoreTest::failedChangeAndDeletion()
{
    TestEnvironment world;
    world.backend().module<StandInShortcuts>().add("u1", "One", "J");
    Store *store = loadedStore(world);
    const QList<Shortcut> before = store->shortcuts();
    Shortcut s = before.at(0);
    s.name = QStringLiteral("Two");
    world.backend().overrideRoute("PUT", "/v2/shortcuts/:id", {500, QByteArray(R"({"error":"internal","message":"no"})")});
    store->updateShortcut(s);
    QVERIFY(waitUntil([&] { return store->syncError().has_value(); }));
    QCOMPARE(*store->syncError(), "Failed to update shortcut: Server error 500: no");
    QCOMPARE(store->shortcuts(), before);

    world.backend().overrideRoute("DELETE", "/v2/shortcuts/:id", {503, QByteArray(R"({"error":"unavailable","message":"gone"})")});
    store->removeShortcut(s);
    QVERIFY(waitUntil([&] { return store->syncError()->startsWith("Failed to delete"); }));
    QCOMPARE(*store->syncError(), "Failed to delete shortcut: Server error 503: gone");
    QCOMPARE(store->shortcuts(), before);
}

void CloudShortcutStoreTest::everySignInReloads()
{
    TestEnvironment world;
    Store *store = loadedStore(world);
    QCOMPARE(world.backend().countOf("GET", "/v2/shortcuts/migration-status"), 1);
    QCOMPARE(listRequests(world), 1);
    AuthStateWriter::signedIn(world, "ann@example.com");
    QVERIFY(waitUntil([&] { return listRequests(world) == 2 && !store->isLoading(); }));
    QCOMPARE(world.backend().countOf("GET", "/v2/shortcuts/migration-status"), 2);
}

void CloudShortcutStoreTest::accountDeletionIgnoresSignOut()
{
    TestEnvironment world;
    world.backend().module<StandInShortcuts>().add("u1", "One", "J");
    Store *store = loadedStore(world);
    store->setDeletingAccount(true);
    signOut(world);
    QTest::qWait(20);
    QCOMPARE(store->shortcuts().size(), 1);
    QVERIFY(!store->syncError());
    store->setDeletingAccount(false);
}

void CloudShortcutStoreTest::periodicSync()
{
    TestEnvironment world;
    world.env().intervals.shortcutSync = 100ms;
    Store *store = loadedStore(world);
    QVERIFY(waitUntil([&] { return listRequests(world) >= 3; }, 3000));
    signOut(world);
    QVERIFY(waitUntil([&] { return store->shortcuts().isEmpty(); }));
    QTest::qWait(50);
    const int requests = listRequests(world);
    QTest::qWait(300);
    QCOMPARE(listRequests(world), requests); // signed out: the firings send nothing
    QCOMPARE(store->syncError(), std::optional<QString>(Store::refreshSignedOutText));
}

void CloudShortcutStoreTest::quietReloadShowsAndWritesOnlyWhatChanged()
{
    TestEnvironment world;
    Store *store = loadedStore(world);
    const auto reloadQuietly = [store] { await(store->refreshShortcuts(Store::Reload::Quiet)); };
    // The sign-in reads the counters twice; the second reading has been taken up once a
    // reload sent after it has ended.
    QVERIFY(waitUntil([&] { return world.backend().countOf("GET", QStringLiteral("/v3/analytics/usage")) >= 2; }));
    reloadQuietly();
    QSettings *settings = world.env().settings();
    settings->sync();
    const QString file = settings->fileName();
    QVERIFY(QFile::remove(file)); // a write would bring it back
    QSignalSpy loading(store, &Store::isLoadingChanged);
    QSignalSpy list(store, &Store::shortcutsChanged);
    QSignalSpy failure(store, &Store::syncErrorChanged);

    reloadQuietly();
    settings->sync();
    QVERIFY(!QFile::exists(file));
    QCOMPARE(list.size(), 0);
    QCOMPARE(failure.size(), 0);

    // A failure is shown once, however often it repeats, and goes with the next good answer.
    world.backend().overrideRoute("GET", "/v2/shortcuts", RouteOverride{.status = 500});
    reloadQuietly();
    reloadQuietly();
    QCOMPARE(failure.size(), 1);
    QVERIFY(store->syncError());
    world.backend().clearOverrides();
    world.backend().module<StandInShortcuts>().add(QStringLiteral("u1"), QStringLiteral("New"), QStringLiteral("⌘+⇧+N"));
    reloadQuietly();
    QCOMPARE(failure.size(), 2);
    QVERIFY(!store->syncError());
    QCOMPARE(list.size(), 1);
    QCOMPARE(names(store->shortcuts()), QStringList{QStringLiteral("New")});
    settings->sync();
    QVERIFY(QFile::exists(file));
    QCOMPARE(loading.size(), 0);
}

void CloudShortcutStoreTest::countersNotifyEveryAssignmentAndTheListOnlyChanges()
{
    TestEnvironment world;
    Store *store = world.content().shortcuts();
    ActionCounters *counters = world.content().actionCounters();
    QSignalSpy list(store, &Store::shortcutsChanged);
    QSignalSpy today(counters, &ActionCounters::actionsTodayChanged);
    QSignalSpy any(store, &Store::changed);
    Shortcut one;
    one.id = QStringLiteral("one");
    store->setShortcuts({});     // the list it already shows
    store->setShortcuts({one});
    store->setShortcuts({one});  // equal again
    one.name = QStringLiteral("renamed");
    store->setShortcuts({one});  // one field of one element differs
    counters->setActionsToday(0);
    counters->setActionsToday(0);
    QCOMPARE(list.size(), 2);
    QCOMPARE(today.size(), 2);
    QCOMPARE(any.size(), 2);
}

void CloudShortcutStoreTest::refreshWaitsForTheOperationsUnderWay_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("deletion") << "delete";
    QTest::newRow("change") << "update";
    QTest::newRow("addition") << "add";
}

// The list read by a refresh started while a deletion runs would still hold the shortcut; the
// refresh must not apply it after the deletion took it out (its hot key would come back).
void CloudShortcutStoreTest::refreshWaitsForTheOperationsUnderWay()
{
    QFETCH(QString, operation);
    TestEnvironment world;
    Store *store = loadedStore(world);
    store->addShortcut(newShortcut(QStringLiteral("Keep"), QStringLiteral("⌘+K")));
    QVERIFY(waitUntil([&] { return store->shortcuts().size() == 1; }));
    store->addShortcut(newShortcut(QStringLiteral("Target"), QStringLiteral("⌘+T")));
    QVERIFY(waitUntil([&] { return store->shortcuts().size() == 2; }));
    Shortcut target = store->shortcuts().at(1);

    // The read is slow and the operation quick: unordered, the read's older list lands last.
    world.backend().overrideRoute("GET", "/v2/shortcuts", {.delayMs = 300});
    QStringList expected;
    if (operation == "delete") {
        world.backend().overrideRoute("DELETE", "/v2/shortcuts/:id", {.delayMs = 100});
        store->deleteAt({1});
        expected = QStringList{"Keep"};
    } else if (operation == "update") {
        world.backend().overrideRoute("PUT", "/v2/shortcuts/:id", {.delayMs = 100});
        target.name = QStringLiteral("Renamed");
        store->updateShortcut(target);
        expected = QStringList{"Keep", "Renamed"};
    } else {
        world.backend().overrideRoute("POST", "/v2/shortcuts", {.delayMs = 100});
        store->addShortcut(newShortcut(QStringLiteral("Third"), QStringLiteral("⌘+3")));
        expected = QStringList{"Keep", "Target", "Third"};
    }
    // Once the list shows the operation's outcome, nothing may take it back.
    bool reached = false;
    bool leftAgain = false;
    QObject::connect(store, &Store::shortcutsChanged, store, [&] {
        if (names(store->shortcuts()) == expected)
            reached = true;
        else if (reached)
            leftAgain = true;
    });
    bool done = false;
    launch(refreshAndMark(store, &done), store);
    QVERIFY(waitUntil([&] { return done; }));
    QCOMPARE(names(store->shortcuts()), expected);
    QVERIFY(!leftAgain);
    // The read went out only once the operation had its answer.
    const QList<RecordedRequest> requests = world.backend().requests();
    int operationAt = -1;
    int lastReadAt = -1;
    for (int i = 0; i < requests.size(); ++i) {
        if (requests[i].method == "GET" && requests[i].path == "/vantrel-api/v2/shortcuts")
            lastReadAt = i;
        else if (requests[i].method != "GET" && requests[i].path.startsWith("/vantrel-api/v2/shortcuts"))
            operationAt = i;
    }
    QVERIFY(operationAt >= 0);
    QVERIFY(lastReadAt > operationAt);
}

QTEST_GUILESS_MAIN(CloudShortcutStoreTest)
#include "tst_cloudshortcutstore.moc"
