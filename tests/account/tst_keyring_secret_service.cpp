// The keychain store against a real Secret Service (gnome-keyring in the private D-Bus session
// that scripts/with-test-session starts). Skips where no Secret Service answers, except
// under CI, where it fails.
#include "TestEnvironment.h"

#include "account/KeychainManager.h"
#include "platform/LibsecretSecretStore.h"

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
    void callsNeverRunTheEventLoop();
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
    platform::LibsecretSecretStore other;
    const auto read = other.read(KeychainManager::service, KeychainManager::sessionKey);
    QCOMPARE(read.status, platform::SecretStore::Status::Success);
    QCOMPARE(FirebaseUser::fromJson(QJsonDocument::fromJson(read.data).object()), r2);

    keychain->clearSession();
    QVERIFY(!keychain->hasSession());
    QCOMPARE(other.read(KeychainManager::service, KeychainManager::sessionKey).status, platform::SecretStore::Status::NotFound);
}

void KeyringTest::callsNeverRunTheEventLoop()
{
    // Code that calls the keychain reads as one step: no timer, reply or other coroutine of
    // the application may run in the middle of it.
    platform::LibsecretSecretStore store;
    int ranInside = 0;
    QObject context;
    auto armed = [&] { QTimer::singleShot(0, &context, [&] { ++ranInside; }); };
    armed();
    QCOMPARE(store.write(QStringLiteral("com.vantrel.test"), QStringLiteral("k"), QByteArray("v\0\xff", 3)),
             platform::SecretStore::Status::Success);
    const auto read = store.read(QStringLiteral("com.vantrel.test"), QStringLiteral("k"));
    QCOMPARE(read.status, platform::SecretStore::Status::Success);
    QCOMPARE(read.data, QByteArray("v\0\xff", 3));
    QCOMPARE(store.remove(QStringLiteral("com.vantrel.test"), QStringLiteral("k")), platform::SecretStore::Status::Success);
    QCOMPARE(store.remove(QStringLiteral("com.vantrel.test"), QStringLiteral("k")), platform::SecretStore::Status::NotFound);
    QCOMPARE(ranInside, 0);
    QVERIFY(waitUntil([&] { return ranInside == 1; })); // it runs once the caller returns to the loop
}

QTEST_GUILESS_MAIN(KeyringTest)
#include "tst_keyring_secret_service.moc"
