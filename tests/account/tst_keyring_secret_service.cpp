// The keychain store against a real Secret Service (gnome-keyring in the private D-Bus session
// that scripts/with-test-session starts). Skips where no Secret Service answers, except
// under CI, where it fails.
#include "TestEnvironment.h"

#include "account/KeychainManager.h"
#include "platform/LibsecretSecretStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

using namespace vantrel;
using namespace vantrel::testing;

class KeyringTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void storeReplaceLoadClear();
    void rawItemsRoundTrip();
};

void KeyringTest::initTestCase()
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()
        || !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value()) {
        // CI always provides one: there a missing service is a broken run, not a skipped test.
        if (qgetenv("CI") == "true")
            QFAIL("No Secret Service on the session bus under CI");
        QSKIP("No Secret Service on the session bus (run under scripts/with-test-session)");
    }
}

void KeyringTest::storeReplaceLoadClear()
{
    TestEnvironment world;
    world.env().platform.secretStore = world.env().adopt(new platform::LibsecretSecretStore());
    auto *keychain = world.account().keychain();
    await(keychain->clearSession());
    QVERIFY(!await(keychain->loadSession()).has_value());

    const FirebaseUser r1{"u1", "a@example.com", QStringLiteral("Ann"), true, QStringLiteral("token-1"), QStringLiteral("refresh-1")};
    const FirebaseUser r2{"u1", "a@example.com", {}, true, QStringLiteral("token-2"), {}};
    QVERIFY(await(keychain->storeSession(r1)));
    QCOMPARE(await(keychain->loadSession()), std::optional<FirebaseUser>(r1));
    QVERIFY(await(keychain->storeSession(r2)));
    QCOMPARE(await(keychain->loadSession()), std::optional<FirebaseUser>(r2));
    QCOMPARE(keychain->readProblem(), KeychainManager::ReadProblem::None);
    QVERIFY(!keychain->sessionNotKept());

    // A second store object (another run) reads the same item.
    platform::LibsecretSecretStore other;
    const auto read = await(other.read(KeychainManager::service, KeychainManager::sessionKey));
    QCOMPARE(read.status, platform::SecretStore::Status::Success);
    QCOMPARE(FirebaseUser::fromJson(QJsonDocument::fromJson(read.data).object()), r2);

    await(keychain->clearSession());
    QVERIFY(!await(keychain->loadSession()).has_value());
    QCOMPARE(await(other.read(KeychainManager::service, KeychainManager::sessionKey)).status,
             platform::SecretStore::Status::NotFound);
}

void KeyringTest::rawItemsRoundTrip()
{
    // Any bytes, and a missing item is NotFound, not a failure.
    platform::LibsecretSecretStore store;
    const QString service = QStringLiteral("com.vantrel.test");
    const QString key = QStringLiteral("k");
    QCOMPARE(await(store.write(service, key, QByteArray("v\0\xff", 3))).status, platform::SecretStore::Status::Success);
    const auto read = await(store.read(service, key));
    QCOMPARE(read.status, platform::SecretStore::Status::Success);
    QCOMPARE(read.data, QByteArray("v\0\xff", 3));
    QCOMPARE(await(store.remove(service, key)).status, platform::SecretStore::Status::Success);
    QCOMPARE(await(store.remove(service, key)).status, platform::SecretStore::Status::NotFound);
    QCOMPARE(await(store.read(service, key)).status, platform::SecretStore::Status::NotFound);
}

QTEST_GUILESS_MAIN(KeyringTest)
#include "tst_keyring_secret_service.moc"
