/*
 * Tests moving shortcuts kept in local settings to the backend's v2 shortcut store once a user is
 * signed in. The helpers sign user u1 in through the test backend, read and write the
 * "local_shortcuts" settings entry, and start the store, then wait until its first sync and
 * migration check have settled. Each test then calls startMigration and checks three things: the
 * body the backend received, the status and progress the store reports, and what is left in
 * settings. Every test builds its own TestEnvironment, so settings, backend routes and the clock
 * never carry over from one case to the next.
 */
#include "AccountTesting.h"
#include "account/KeychainManager.h"
#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "core/Json.h"
#include "shortcuts/CloudShortcutStoreV2.h"
#include "shortcuts/LocalShortcutMigration.h"
#include "StandInShortcuts.h"
#include "TestEnvironment.h"

#include <QJsonArray>
#include <QSettings>
#include <QTest>

#include <stdexcept>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

using Store = CloudShortcutStoreV2;
using Kind = Store::MigrationStatus::Kind;

// Registers u1 with the backend's shortcuts module and adopts a session for it. The token must be
// issued first because the user record carries it. The keychain session is cleared only after
// adoptStoredSession has run.
void signIn(TestEnvironment &world)
{
    const QString token = world.backend().issueToken("u1");
    world.backend().module<StandInShortcuts>().setEmail("u1", "ann@example.com");
    FirebaseUser user;
    user.userId = "u1";
    user.email = "ann@example.com";
    user.idToken = token;
    adoptStoredSession(world, user);
    world.account().keychain()->clearSession();
}

// Each call draws a fresh UUID, so two calls with the same name and keys still give different ids.
// A plain copy of the result keeps the id. The timestamps are fixed, and shareWithCommunity is
// always true.
Shortcut local(const QString &name, const std::optional<QString> &keys, OutputAction action = OutputAction::Popup)
{
    Shortcut s;
    s.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    s.name = name;
    s.keySequence = keys;
    s.promptTemplate = QStringLiteral("Do ") + name;
    s.llmModel = QStringLiteral("gpt-4o");
    s.action = action;
    s.shareWithCommunity = true;
    s.createdAt = s.updatedAt = QStringLiteral("2024-06-01T00:00:00.000Z");
    return s;
}

QSettings &settings(TestEnvironment &world)
{
    return *world.env().settings();
}

// Writes the list through ShortcutList::encode, which is the same format the store reads under
// "local_shortcuts".
void storeLocal(TestEnvironment &world, const QList<Shortcut> &list)
{
    settings(world).setValue("local_shortcuts", ShortcutList::encode(list));
}

// A missing key gives an empty list instead of an attempt to decode an empty value.
QList<Shortcut> storedLocal(TestEnvironment &world)
{
    if (!settings(world).contains("local_shortcuts"))
        return {};
    return ShortcutList::decode(settings(world).value("local_shortcuts").toByteArray());
}

// Throws instead of using QVERIFY, because QVERIFY returns early from the function, and a helper
// that returns a pointer cannot do that.
Store *signedInStore(TestEnvironment &world)
{
    signIn(world);
    Store *store = world.content().shortcuts();
    store->start();
    // All three conditions are needed: a sync time alone can appear while a reload or the
    // migration check is still in flight.
    if (!waitUntil([&] { return store->lastSyncTime().has_value() && !store->isLoading()
                                && store->migrationStatus().kind != Kind::Checking; }))
        throw std::runtime_error("signedInStore: the store never finished its first sync and migration check");
    return store;
}

} // namespace

class ShortcutMigrationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void statusAfterSignIn_data();
    void statusAfterSignIn();
    void nothingLocalSendsAnEmptyList();
    void conflictsStayLocal();
    void everythingTakenRemovesTheLocalCopy();
    void errorsKeepTheLocalCopy();
    void failedUploadChangesNothingElse();
    void migrationIds();
    void emptyReloadWritesAnEmptyCopy();
};

void ShortcutMigrationTest::statusAfterSignIn_data()
{
    QTest::addColumn<int>("localCount");     // -1: data that is not a list of shortcuts; -2: a list
                                             // with an action that is none of the actions
    QTest::addColumn<bool>("backendDone");
    QTest::addColumn<bool>("statusFails");
    QTest::addColumn<int>("expected");
    // Needed is expected only when the local data decodes to at least one shortcut and the backend
    // has not reported the migration done. An unreachable status route is treated as not done.
    // Data that cannot be decoded, or that holds an unknown action, counts as nothing local.
    QTest::newRow("nothing local, not migrated") << 0 << false << false << int(Kind::Completed);
    QTest::newRow("local, not migrated") << 2 << false << false << int(Kind::Needed);
    QTest::newRow("local, already migrated") << 2 << true << false << int(Kind::Completed);
    QTest::newRow("local, status unreachable") << 2 << false << true << int(Kind::Needed);
    QTest::newRow("nothing local, status unreachable") << 0 << false << true << int(Kind::Completed);
    QTest::newRow("undecodable local data") << -1 << false << false << int(Kind::Completed);
    QTest::newRow("local action unknown") << -2 << false << false << int(Kind::Completed);
}

void ShortcutMigrationTest::statusAfterSignIn()
{
    QFETCH(int, localCount);
    QFETCH(bool, backendDone);
    QFETCH(bool, statusFails);
    TestEnvironment world;
    if (localCount == -1) {
        // An array of objects that have only an id, so decoding the list throws.
        settings(world).setValue("local_shortcuts", QByteArray(R"([{"id":"x"}])"));
    } else if (localCount == -2) {
        // Replaces B's action with the capitalised "Clipboard", which the stored-shortcut decoder
        // refuses, so the whole list fails to decode.
        QJsonObject unknown = local("B", "⌥+B").toJson();
        unknown.insert("action", "Clipboard");
        settings(world).setValue("local_shortcuts", Json::serialize(QJsonArray{local("A", "⌥+A").toJson(), unknown}));
    }
    else if (localCount > 0)
        storeLocal(world, {local("A", "⌥+A"), local("B", "⌥+B")});
    // The raw value is kept so the test can show that the check neither rewrites nor removes local
    // data, not even data it could not read.
    const QVariant before = settings(world).value("local_shortcuts");
    // Sets u1's migration record on the backend, with backendDone as its first field.
    world.backend().module<StandInShortcuts>().setMigration("u1", {backendDone, std::nullopt, 0});
    if (statusFails)
        world.backend().overrideRoute("GET", "/v2/shortcuts/migration-status", {500, QByteArray()});
    Store *store = signedInStore(world);
    QTEST(int(store->migrationStatus().kind), "expected");
    QCOMPARE(settings(world).value("local_shortcuts"), before);
    // No progress is reported until a migration has actually run.
    QVERIFY(!store->migrationProgress());
}

void ShortcutMigrationTest::nothingLocalSendsAnEmptyList()
{
    TestEnvironment world;
    Store *store = signedInStore(world);
    // Even with nothing local, startMigration posts exactly once, with an empty shortcuts array.
    await(store->startMigration());
    const auto sent = world.backend().requestsTo("POST", "/v2/shortcuts/migrate");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).json(), QJsonObject({{"shortcuts", QJsonArray()}}));
    QCOMPARE(store->migrationStatus().kind, Kind::Completed);
    // With zero shortcuts the progress is {0,0,0,0}, and its percentage comes out as 0 instead of
    // a division by zero.
    QCOMPARE(store->migrationProgress(), std::optional<Store::MigrationProgress>(Store::MigrationProgress{0, 0, 0, 0}));
    QCOMPARE(store->migrationProgress()->percentage(), 0.0);
}

void ShortcutMigrationTest::conflictsStayLocal()
{
    TestEnvironment world;
    // The clock is fixed so the localUpdatedAt field is predictable. 07:08:09 and 10 ms on
    // 2025-05-06 is written as "2025-05-06T07:08:09.010Z", and the shortcut's own updatedAt from
    // 2024 is not used.
    const QDateTime now(QDate(2025, 5, 6), QTime(7, 8, 9, 10), Qt::UTC);
    world.env().clock = [now] { return now; };
    // The backend already holds a shortcut on ⌘+⇧+C, so the local "Clash" with the same keys
    // should come back as a conflict.
    world.backend().module<StandInShortcuts>().add("u1", "Existing", "⌘+⇧+C");
    const Shortcut a = local("A", "⌥+A");
    const Shortcut b = local("B", std::nullopt, OutputAction::Clipboard);
    const Shortcut clash = local("Clash", "⌘+⇧+C");
    const Shortcut twin = a; // same name and keys as A
    storeLocal(world, {a, b, clash, twin});
    Store *store = signedInStore(world);
    QCOMPARE(store->migrationStatus().kind, Kind::Needed);
    // The number of list requests is recorded so the test can prove that exactly one reload
    // follows the migration.
    const int listsBefore = world.backend().countOf("GET", "/v2/shortcuts");

    await(store->startMigration());
    // All four local entries are sent, including the one that clashes and the twin.
    const QJsonArray sent = world.backend().requestsTo("POST", "/v2/shortcuts/migrate").at(0).json().value("shortcuts").toArray();
    QCOMPARE(sent.size(), 4);
    const QJsonObject first = sent.at(0).toObject();
    QCOMPARE(first.value("outputAction"), QJsonValue("popup"));
    QCOMPARE(first.value("localUpdatedAt"), QJsonValue("2025-05-06T07:08:09.010Z"));
    QCOMPARE(first.value("isActive"), QJsonValue(true));
    // The local shareWithCommunity value of true is not sent in the migration body.
    QVERIFY(!first.contains("shareWithCommunity"));
    // B has no key sequence, so its keyCombo goes out as an empty string.
    QCOMPARE(sent.at(1).toObject().value("keyCombo"), QJsonValue(""));
    QCOMPARE(sent.at(1).toObject().value("outputAction"), QJsonValue("clipboard"));
    // The id sent is the migration id derived from B, not B's local UUID.
    QCOMPARE(sent.at(1).toObject().value("id").toString(), LocalShortcutMigration::migrationId(b));
    // Duplicates go out under distinct ids.
    QStringList ids;
    for (const auto &v : sent)
        ids.append(v.toObject().value("id").toString());
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 4);

    // Four sent, two taken, two not taken, no errors. The 50% is 2 of 4.
    QCOMPARE(store->migrationProgress(), std::optional<Store::MigrationProgress>(Store::MigrationProgress{4, 2, 2, 0}));
    QCOMPARE(store->migrationProgress()->percentage(), 50.0);
    QCOMPARE(store->migrationStatus().kind, Kind::Completed);
    QCOMPARE(world.backend().countOf("GET", "/v2/shortcuts"), listsBefore + 1);
    // Three means the backend's existing shortcut plus A and B, after the single reload.
    QCOMPARE(store->shortcuts().size(), 3);
    // The conflicting shortcut was not taken over: it stays; the twin of a migrated one does not.
    QCOMPARE(storedLocal(world), QList<Shortcut>({clash}));
}

void ShortcutMigrationTest::everythingTakenRemovesTheLocalCopy()
{
    TestEnvironment world;
    storeLocal(world, {local("A", "⌥+A"), local("B", "⌥+B"), local("C", "⌥+C"), local("D", "⌥+D")});
    Store *store = signedInStore(world);
    await(store->startMigration());
    QCOMPARE(store->migrationProgress()->percentage(), 100.0);
    QCOMPARE(store->migrationStatus().kind, Kind::Completed);
    // When every shortcut is taken, the settings key is removed entirely, not set to an empty
    // list.
    QVERIFY(!settings(world).contains("local_shortcuts"));
    QCOMPARE(store->shortcuts().size(), 4);
}

void ShortcutMigrationTest::errorsKeepTheLocalCopy()
{
    TestEnvironment world;
    const QList<Shortcut> list{local("A", "⌥+A"), local("B", "⌥+B")};
    storeLocal(world, list);
    // The request succeeds, but the body reports two errors and nothing migrated.
    world.backend().overrideRoute("POST", "/v2/shortcuts/migrate",
                                  {200, QByteArray(R"({"success":true,"result":{"migrated":0,"conflicts":0,"errors":2}})")});
    Store *store = signedInStore(world);
    const int listsBefore = world.backend().countOf("GET", "/v2/shortcuts");
    await(store->startMigration());
    // Any error count turns the status into a failure whose message includes the count. The local
    // list stays as it was, and the store still reloads once.
    QCOMPARE(store->migrationStatus(), Store::MigrationStatus::failed("Migration completed with 2 errors"));
    QCOMPARE(storedLocal(world), list);
    QCOMPARE(world.backend().countOf("GET", "/v2/shortcuts"), listsBefore + 1);
}

void ShortcutMigrationTest::failedUploadChangesNothingElse()
{
    TestEnvironment world;
    const QList<Shortcut> list{local("A", "⌥+A")};
    storeLocal(world, list);
    // A 500 whose body carries a message. The status quotes the code and that message.
    world.backend().overrideRoute("POST", "/v2/shortcuts/migrate", {500, QByteArray(R"({"error":"internal","message":"x"})")});
    Store *store = signedInStore(world);
    const int listsBefore = world.backend().countOf("GET", "/v2/shortcuts");
    await(store->startMigration());
    QCOMPARE(store->migrationStatus(), Store::MigrationStatus::failed("Server error 500: x"));
    QVERIFY(!store->migrationProgress());
    QCOMPARE(storedLocal(world), list);
    // A failed upload sets no progress, touches no local data and triggers no reload, so the list
    // count is unchanged.
    QCOMPARE(world.backend().countOf("GET", "/v2/shortcuts"), listsBefore);
}

void ShortcutMigrationTest::migrationIds()
{
    // The migration id depends only on the name and the key sequence, so changing the prompt
    // leaves it the same while changing the keys changes it.
    const Shortcut a = local("Name", "⌘+K");
    Shortcut same = local("Name", "⌘+K");
    same.promptTemplate = QStringLiteral("other");
    QCOMPARE(LocalShortcutMigration::migrationId(a), LocalShortcutMigration::migrationId(same));
    QVERIFY(LocalShortcutMigration::migrationId(a) != LocalShortcutMigration::migrationId(local("Name", "⌘+L")));
    // No key sequence: the hash of the name followed by "-".
    QCOMPARE(LocalShortcutMigration::migrationId(local("Name", std::nullopt)), LocalShortcutMigration::migrationId(local("Name", QString())));
    // The id must parse as a 64-bit integer.
    bool ok = false;
    LocalShortcutMigration::migrationId(a).toLongLong(&ok);
    QVERIFY(ok);
}

void ShortcutMigrationTest::emptyReloadWritesAnEmptyCopy()
{
    TestEnvironment world;
    // After the first sync against an empty backend list, the store writes the literal "[]" under
    // "shortcuts" instead of leaving the key absent.
    signedInStore(world);
    QCOMPARE(settings(world).value("shortcuts").toByteArray(), QByteArray("[]"));
}

// Runs the tests under a core application without a GUI.
QTEST_GUILESS_MAIN(ShortcutMigrationTest)
#include "tst_shortcutmigration.moc"
