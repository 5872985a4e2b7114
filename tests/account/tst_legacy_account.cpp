/*
 * Tests the legacy account path: UserProfileStore reads a profile file from Qt's test-mode
 * standard paths, UserMigrationManager checks and links that profile through the test backend, and
 * FirebaseAuthManager::linkLegacyUser creates the new account. The backend records every request,
 * so each test can check what was sent, or that nothing was. `init` deletes the profile folder
 * before every test, so only `writeProfile` decides whether a profile exists. Linking never signs
 * anyone in; the user signs in afterwards with the new account.
 */
#include "AccountTesting.h"
#include "StandInAccounts.h"
#include "TestEnvironment.h"

#include "account/APIClient.h"
#include "account/FirebaseAuthError.h"
#include "account/FirebaseAuthManager.h"
#include "account/UserMigrationManager.h"
#include "account/UserProfileStore.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <QTimeZone>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// Creates the profile's folder and overwrites the file. A failed open records the failure and
// returns from this helper only, so the caller goes on.
void writeProfile(const QByteArray &json)
{
    const QString path = UserProfileStore::filePath();
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
}

// googleSub holds a slash and a question mark for the path-encoding check, and createdAt is a
// plain number of seconds.
const QByteArray kProfile = R"({"email":"old@example.com","googleSub":"10/..?x","createdAt":1.5,"lastLoginAt":0,"entitlements":["pro"],"appVersion":"0.9"})";

} // namespace

class LegacyAccountTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt's test mode moves the standard writable locations to test folders, so the profile file
    // read and deleted here is not the user's.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Each test starts with no profile folder at all.
    void init() { QDir(QFileInfo(UserProfileStore::filePath()).path()).removeRecursively(); }
    void cleanupTestCase() { QFile::remove(UserProfileStore::filePath()); }
    void profileFile_data();
    void profileFile();
    void profileIsCachedOnceRead();
    void checkWithoutProfile();
    void checkAndLink();
    void startMigrationNeedsAvailable();
    void linkSignsNobodyIn();
};

void LegacyAccountTest::profileFile_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("complete") << kProfile << true;
    // A null name decodes. A missing entitlements array fails, and so does a createdAt given as
    // ISO text instead of a number.
    QTest::newRow("null name") << QByteArray(kProfile).replace("\"appVersion\"", "\"name\":null,\"appVersion\"") << true;
    QTest::newRow("no entitlements") << QByteArray(kProfile).replace("\"entitlements\":[\"pro\"],", "") << false;
    QTest::newRow("date as text") << QByteArray(kProfile).replace("\"createdAt\":1.5", "\"createdAt\":\"2024-01-01T00:00:00Z\"") << false;
}

void LegacyAccountTest::profileFile()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    TestEnvironment world;
    writeProfile(json);
    const auto profile = world.account().profileStore()->currentProfile();
    QCOMPARE(profile.has_value(), decodes);
    if (profile) {
        // createdAt 1.5 reads as 1.5 seconds after 2001-01-01 00:00 UTC, which gives 00:00:01.500
        // on that day.
        QCOMPARE(profile->createdAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), QTimeZone::utc()));
        // None of the profiles that decode carries a name; the "null name" row has a null one, and
        // both read as no name.
        QVERIFY(!profile->name);
    }
}

void LegacyAccountTest::profileIsCachedOnceRead()
{
    TestEnvironment world;
    QVERIFY(!world.account().profileStore()->currentProfile());
    // Reading creates nothing: the legacy folder is left as it is.
    QVERIFY(!QFileInfo::exists(QFileInfo(UserProfileStore::filePath()).path()));
    writeProfile(kProfile);
    // The earlier empty read was not cached, so the profile written since then is found.
    QCOMPARE(world.account().profileStore()->currentProfile()->email, QStringLiteral("old@example.com"));
    QFile::remove(UserProfileStore::filePath());
    // Once a profile has been read it is kept, and deleting the file afterwards does not clear it.
    QVERIFY(world.account().profileStore()->currentProfile());
}

void LegacyAccountTest::checkWithoutProfile()
{
    TestEnvironment world;
    auto *migration = world.account().migration();
    QSignalSpy checking(migration, &UserMigrationManager::isCheckingMigrationChanged);
    await(migration->checkMigrationStatus());
    QCOMPARE(migration->migrationStatus().kind, UserMigrationManager::MigrationStatus::Kind::NotNeeded);
    // The checking flag goes on and then off, so it changes twice even when no profile ends the
    // check at once.
    QCOMPARE(checking.size(), 2);
    QVERIFY(!migration->migrationError());
    // Without a profile the status is NotNeeded and no request reaches the backend.
    QVERIFY(world.backend().requests().isEmpty());
}

void LegacyAccountTest::checkAndLink()
{
    using Kind = UserMigrationManager::MigrationStatus::Kind;
    TestEnvironment world;
    writeProfile(kProfile);
    auto *migration = world.account().migration();
    await(migration->checkMigrationStatus());
    // Available carries the profile's googleSub as the legacy uid.
    QCOMPARE(migration->migrationStatus(), (UserMigrationManager::MigrationStatus{Kind::Available, "10/..?x"}));
    // The uid is one path segment, whatever it holds.
    QCOMPARE(world.backend().requests().last().path, QByteArray("/vantrel-api/v2/auth/migration-status/10%2F..%3Fx"));

    // Linking requires the Available status set by the check above; otherwise it throws, as
    // startMigrationNeedsAvailable shows.
    await(migration->startMigration(QStringLiteral("new@example.com"), QStringLiteral("Secret123"), std::nullopt));
    QCOMPARE(migration->migrationStatus().kind, Kind::Completed);
    const QJsonObject sent = world.backend().requestsTo("POST", "/v2/auth/link-legacy").first().json();
    // With no name given, only these three keys are sent.
    QCOMPARE(sent.keys(), (QStringList{"email", "legacyGoogleUid", "password"}));
    QVERIFY(!world.account().auth()->isAuthenticated());

    await(migration->checkMigrationStatus());
    QCOMPARE(migration->migrationStatus().kind, Kind::Completed);
    // A check after a completed link stays Completed and keeps a non-empty value.
    QVERIFY(!migration->migrationStatus().value.isEmpty());

    // A 201 answer counts as a failure even though its body says the account is migrated, and the
    // error text gets this prefix.
    world.backend().overrideRoute("GET", QStringLiteral("/v2/auth/migration-status/:uid"), RouteOverride{201, QByteArray(R"({"isMigrated":true})")});
    await(migration->checkMigrationStatus());
    QCOMPARE(migration->migrationStatus().kind, Kind::Failed);
    QVERIFY(migration->migrationError()->startsWith(QStringLiteral("Failed to check migration status: ")));
}

void LegacyAccountTest::startMigrationNeedsAvailable()
{
    TestEnvironment world;
    auto *migration = world.account().migration();
    try {
        // With no profile the status was never Available, so startMigration throws InvalidState
        // before it sends any request.
        await(migration->startMigration(QStringLiteral("a@example.com"), QStringLiteral("Secret123"), std::nullopt));
        QFAIL("expected invalidState");
    } catch (const MigrationError &e) {
        QCOMPARE(e.kind(), MigrationError::Kind::InvalidState);
    }
    QCOMPARE(migration->migrationStatus().kind, UserMigrationManager::MigrationStatus::Kind::Failed);
    QCOMPARE(*migration->migrationError(), QStringLiteral("Migration is not available in the current state"));
    QVERIFY(!migration->isMigrating());
    QVERIFY(world.backend().requests().isEmpty());
}

void LegacyAccountTest::linkSignsNobodyIn()
{
    TestEnvironment world;
    auto *manager = world.account().auth();
    try {
        // "secret12" has no uppercase letter; the password rule rejects it locally, so no request
        // is sent.
        await(manager->linkLegacyUser(QStringLiteral("uid1"), QStringLiteral("n@example.com"), QStringLiteral("secret12"), std::nullopt));
        QFAIL("expected a password rule failure");
    } catch (const FirebaseAuthError &e) {
        QCOMPARE(e.kind(), FirebaseAuthError::Kind::PasswordMissingUppercase);
    }
    QVERIFY(world.backend().requests().isEmpty());

    const auto answer = await(manager->linkLegacyUser(QStringLiteral("uid1"), QStringLiteral("n@example.com"), QStringLiteral("Secret123"), QStringLiteral("N")));
    // The link answer carries the new user id and the migrated role, but no session.
    QVERIFY(!answer.newUserId.isEmpty());
    QCOMPARE(answer.migratedData.role, QStringLiteral("user"));
    // The answer holds no token: nobody is adopted; the user signs in with the new account.
    QVERIFY(!manager->isAuthenticated());
    QVERIFY(!manager->isLoading());
    // Signing in with the new credentials yields the user id from the link answer.
    await(manager->signIn(QStringLiteral("n@example.com"), QStringLiteral("Secret123")));
    QCOMPARE(manager->currentUser()->userId, answer.newUserId);

    // A refused link is a refusal, not an expired session.
    world.backend().overrideRoute("POST", QStringLiteral("/v2/auth/link-legacy"), RouteOverride{401, QByteArray("{}")});
    // The request log is cleared so the counts below cover only the refused link.
    world.backend().clearRequests();
    try {
        await(manager->checkMigrationStatus(QStringLiteral("uid1")));
        await(manager->linkLegacyUser(QStringLiteral("uid2"), QStringLiteral("m@example.com"), QStringLiteral("Secret123"), std::nullopt));
        QFAIL("expected a failure");
    } catch (const APIError &e) {
        QCOMPARE(e.errorDescription(), QStringLiteral("HTTP error: 401"));
    }
    QCOMPARE(world.backend().countOf("POST", "/v2/auth/link-legacy"), 1);
    // The 401 on the link reaches the caller as an APIError; it does not start a session
    // validation.
    QCOMPARE(world.backend().countOf("GET", "/v2/auth/validate"), 0);
}

QTEST_GUILESS_MAIN(LegacyAccountTest)
#include "tst_legacy_account.moc"
