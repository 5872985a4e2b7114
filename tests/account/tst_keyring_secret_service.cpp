// The keychain store against a real Secret Service (gnome-keyring in the private D-Bus session
// that scripts/with-test-session starts). Skips where no Secret Service answers, except
// under CI, where it fails.
#include "TestEnvironment.h"

#include "account/KeychainManager.h"
#include "platform/QtKeychainSecretStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QtTest>

using namespace vantrel;
using namespace vantrel::testing;

class KeyringTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void storeReplaceLoadClear();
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
    world.env().platform.secretStore = world.env().adopt(new platform::QtKeychainSecretStore());
    auto *keychain = KeychainManager::shared();
    keychain->clearSession();
    QVERIFY(!keychain->hasSession());

    const FirebaseUser r1{"u1", "a@example.com", QStringLiteral("Ann"), true, QStringLiteral("token-1"), QStringLiteral("refresh-1")};
    const FirebaseUser r2{"u1", "a@example.com", {}, true, QStringLiteral("token-2"), {}};
    keychain->storeSession(r1);
    QCOMPARE(keychain->loadSession(), std::optional<FirebaseUser>(r1));
    keychain->storeSession(r2);
    QCOMPARE(keychain->loadSession(), std::optional<FirebaseUser>(r2));

    // A second store object (another run) reads the same item.
    platform::QtKeychainSecretStore other;
    const auto read = other.read(KeychainManager::service, KeychainManager::sessionKey);
    QCOMPARE(read.status, platform::SecretStore::Status::Success);
    QCOMPARE(FirebaseUser::fromJson(QJsonDocument::fromJson(read.data).object()), r2);

    keychain->clearSession();
    QVERIFY(!keychain->hasSession());
    QCOMPARE(other.read(KeychainManager::service, KeychainManager::sessionKey).status, platform::SecretStore::Status::NotFound);
}

QTEST_GUILESS_MAIN(KeyringTest)
#include "tst_keyring_secret_service.moc"
