#include "TestEnvironment.h"

#include "account/KeychainManager.h"
#include "core/Console.h"
#include "platform/fake/MemorySecretStore.h"

#include <QtTest>

using namespace vantrel;
using namespace vantrel::testing;

class KeychainTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTripAndJsonForm();
    void storeReplacesPreviousRecord();
    void undecodableItemIsKept_data();
    void undecodableItemIsKept();
    void lockedAndFailingStore();
};

void KeychainTest::roundTripAndJsonForm()
{
    TestEnvironment world;
    auto *keychain = KeychainManager::shared();
    ConsoleCapture console;
    QVERIFY(!keychain->loadSession());
    QVERIFY(!keychain->hasSession());
    const FirebaseUser bare{"u1", "a@example.com", {}, false, {}, {}};
    keychain->storeSession(bare);
    const QJsonObject stored = QJsonDocument::fromJson(world.secretStore()->raw("com.vantrel.app", "firebase_session")).object();
    QCOMPARE(stored, (QJsonObject{{"userId", "u1"}, {"email", "a@example.com"}, {"emailVerified", false}}));
    QCOMPARE(keychain->loadSession(), std::optional<FirebaseUser>(bare));
    keychain->clearSession();
    keychain->clearSession(); // nothing there: still quiet
    QVERIFY(!keychain->hasSession());
    QVERIFY(console.lines().isEmpty());
}

void KeychainTest::storeReplacesPreviousRecord()
{
    TestEnvironment world;
    auto *keychain = KeychainManager::shared();
    const FirebaseUser r1{"u1", "a@example.com", QStringLiteral("A"), true, QStringLiteral("token-1"), QStringLiteral("refresh-1")};
    const FirebaseUser r2{"u1", "a@example.com", QStringLiteral("A"), true, QStringLiteral("token-2"), QStringLiteral("refresh-2")};
    keychain->storeSession(r1);
    keychain->storeSession(r2);
    QCOMPARE(world.secretStore()->itemCount(), 1);
    QCOMPARE(keychain->loadSession(), std::optional<FirebaseUser>(r2));
}

void KeychainTest::undecodableItemIsKept_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("name null") << QByteArray(R"({"userId":"u","email":"e","emailVerified":true,"name":null})") << true;
    QTest::newRow("extra keys") << QByteArray(R"({"userId":"u","email":"e","emailVerified":true,"x":1})") << true;
    QTest::newRow("no emailVerified") << QByteArray(R"({"userId":"u","email":"e"})") << false;
    QTest::newRow("emailVerified text") << QByteArray(R"({"userId":"u","email":"e","emailVerified":"yes"})") << false;
    QTest::newRow("not json") << QByteArray("garbage") << false;
}

void KeychainTest::undecodableItemIsKept()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, decodes);
    TestEnvironment world;
    world.secretStore()->setRaw("com.vantrel.app", "firebase_session", raw);
    ConsoleCapture console;
    QCOMPARE(KeychainManager::shared()->loadSession().has_value(), decodes);
    QCOMPARE(console.count(QStringLiteral("KeychainManager: Failed to decode session - ")), decodes ? 0 : 1);
    QVERIFY(world.secretStore()->contains("com.vantrel.app", "firebase_session"));
}

void KeychainTest::lockedAndFailingStore()
{
    TestEnvironment world;
    auto *keychain = KeychainManager::shared();
    keychain->storeSession(FirebaseUser{"u1", "a@example.com", {}, true, {}, {}});
    world.secretStore()->setLocked(true);
    ConsoleCapture console;
    QVERIFY(!keychain->loadSession());
    QVERIFY(console.lines().isEmpty());
    world.secretStore()->setLocked(false);
    world.secretStore()->setFailWrites(true);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Failed to store session")));
    keychain->storeSession(FirebaseUser{"u2", "b@example.com", {}, true, {}, {}});
    QCOMPARE(console.count(QStringLiteral("KeychainManager: Failed to store session - ")), 1);
}

QTEST_GUILESS_MAIN(KeychainTest)
#include "tst_keychain.moc"
