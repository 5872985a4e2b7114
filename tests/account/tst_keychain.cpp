/*
 * Tests how KeychainManager keeps a signed-in FirebaseUser in the test environment's secret store.
 * The tests check the JSON form of a stored session, replacement of a stored session, and loads of
 * items that do not decode. The `refuse` helper makes the store act locked, unavailable or failing
 * on writes, which covers read problems, the unlock prompt, sessions that were not kept and
 * removals that did not go through. A second KeychainManager built over the same store and
 * settings plays the next run, so a pending removal must outlive the first manager. The refusal is
 * always switched on before the call it targets and off before the retry.
 */
#include "TestEnvironment.h"

#include "account/KeychainManager.h"
#include "core/Console.h"
#include "platform/fake/MemorySecretStore.h"

#include <QTest>

using namespace vantrel;
using namespace vantrel::testing;

// Qt Test runs each private slot as a test, and feeds a slot with the rows of its `_data` slot
// when one exists.
class KeychainTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTripAndJsonForm();
    void storeReplacesPreviousRecord();
    void undecodableItemIsKept_data();
    void undecodableItemIsKept();
    void unreadableSession_data();
    void unreadableSession();
    void sessionNotKept_data();
    void sessionNotKept();
    void removalNotThrough_data();
    void removalNotThrough();
};

void KeychainTest::roundTripAndJsonForm()
{
    TestEnvironment world;
    auto *keychain = world.account().keychain();
    ConsoleCapture console;
    // Nothing is stored yet, so the loaded optional is empty; both the bool test and has_value()
    // must agree on that.
    QVERIFY(!await(keychain->loadSession()));
    QVERIFY(!await(keychain->loadSession()).has_value());
    const FirebaseUser bare{"u1", "a@example.com", {}, false, {}, {}};
    keychain->storeSession(bare);
    const QJsonObject stored = QJsonDocument::fromJson(world.secretStore()->raw("com.vantrel.app", "firebase_session")).object();
    // The fields left empty in `bare` are left out of the JSON, not written as null. Only the
    // three filled fields appear, with emailVerified as a JSON bool.
    QCOMPARE(stored, (QJsonObject{{"userId", "u1"}, {"email", "a@example.com"}, {"emailVerified", false}}));
    QCOMPARE(await(keychain->loadSession()), std::optional<FirebaseUser>(bare));
    keychain->clearSession();
    keychain->clearSession(); // nothing there: still quiet
    QVERIFY(!await(keychain->loadSession()).has_value());
    // The empty loads and both clears must print nothing to the console, including the clear that
    // finds no item.
    QVERIFY(console.lines().isEmpty());
}

void KeychainTest::storeReplacesPreviousRecord()
{
    TestEnvironment world;
    auto *keychain = world.account().keychain();
    const FirebaseUser r1{"u1", "a@example.com", QStringLiteral("A"), true, QStringLiteral("token-1"), QStringLiteral("refresh-1")};
    const FirebaseUser r2{"u1", "a@example.com", QStringLiteral("A"), true, QStringLiteral("token-2"), QStringLiteral("refresh-2")};
    keychain->storeSession(r1);
    keychain->storeSession(r2);
    // The second store overwrites the item under the same key and does not add one, so the store
    // still holds one item and the load returns r2's tokens.
    QCOMPARE(world.secretStore()->itemCount(), 1);
    QCOMPARE(await(keychain->loadSession()), std::optional<FirebaseUser>(r2));
}

// A null name and unknown extra keys still decode. A missing emailVerified, an emailVerified given
// as text, and bytes that are not JSON each fail to decode.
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
    // The bytes go straight into the store under the session's service and key, without
    // storeSession, so loadSession meets them exactly as given.
    world.secretStore()->setRaw("com.vantrel.app", "firebase_session", raw);
    ConsoleCapture console;
    QCOMPARE(await(world.account().keychain()->loadSession()).has_value(), decodes);
    // Each failed decode logs one line with this prefix, and a decoded item logs none.
    QCOMPARE(console.count(QStringLiteral("KeychainManager: Failed to decode session - ")), decodes ? 0 : 1);
    // A load that cannot decode the item returns nothing but does not delete the item.
    QVERIFY(world.secretStore()->contains("com.vantrel.app", "firebase_session"));
}

// Q_DECLARE_METATYPE lets Refusal be a QTest data column and be read back with QFETCH.
enum class Refusal { Locked, NoKeychain, FailingWrites };
Q_DECLARE_METATYPE(Refusal)

namespace {
// Maps each Refusal to its one switch on the store; calling it with on=false undoes that same
// refusal.
void refuse(platform::MemorySecretStore *store, Refusal refusal, bool on)
{
    switch (refusal) {
    case Refusal::Locked: store->setLocked(on); break;
    case Refusal::NoKeychain: store->setUnavailable(on); break;
    case Refusal::FailingWrites: store->setFailWrites(on); break;
    }
}
}

void KeychainTest::unreadableSession_data()
{
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<KeychainManager::ReadProblem>("problem");
    QTest::addColumn<bool>("askedAgain");
    // A dismissed unlock prompt is not shown again at every periodic check: only when the
    // user asks.
    QTest::newRow("keyring stayed locked") << Refusal::Locked << KeychainManager::ReadProblem::Unreadable << false;
    // With no keyring the store is called again on every load. A locked keyring is not called
    // again until allowUnlockPrompt.
    QTest::newRow("no keyring") << Refusal::NoKeychain << KeychainManager::ReadProblem::NoKeychain << true;
}

void KeychainTest::unreadableSession()
{
    QFETCH(Refusal, refusal);
    QFETCH(KeychainManager::ReadProblem, problem);
    QFETCH(bool, askedAgain);
    TestEnvironment world;
    auto *keychain = world.account().keychain();
    const FirebaseUser user{"u1", "a@example.com", {}, true, {}, {}};
    // storeSession's task yields true once the store has taken the item; the session must be in
    // place before the store starts refusing.
    QVERIFY(await(keychain->storeSession(user)));
    QSignalSpy changes(keychain, &KeychainManager::readProblemChanged);
    refuse(world.secretStore(), refusal, true);
    // The critical log must appear during the next call, and matching it keeps it out of the
    // test's output.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Failed to read session")));
    QVERIFY(!await(keychain->loadSession()));
    QCOMPARE(keychain->readProblem(), problem);
    // The first failed load moves readProblem from None to the row's problem and emits one change.
    QCOMPARE(changes.size(), 1);

    // Snapshot of the store's call counter. The difference after the next load is 0 for a locked
    // keyring and 1 when no keyring answers.
    const int calls = world.secretStore()->calls();
    if (askedAgain)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Failed to read session")));
    QVERIFY(!await(keychain->loadSession()).has_value());
    QCOMPARE(world.secretStore()->calls() - calls, askedAgain ? 1 : 0);
    // The problem is set again to the same value without a new signal: the spy reaches only 2, at
    // the successful retry.
    QCOMPARE(keychain->readProblem(), problem);

    // The user unlocks the keyring and asks again (Retry).
    refuse(world.secretStore(), refusal, false);
    // Without this call a Locked refusal would still skip the store, even though the store now
    // answers.
    keychain->allowUnlockPrompt();
    QCOMPARE(await(keychain->loadSession()), std::optional<FirebaseUser>(user));
    QCOMPARE(keychain->readProblem(), KeychainManager::ReadProblem::None);
    // Clearing the problem back to None is the second change.
    QCOMPARE(changes.size(), 2);
}

void KeychainTest::sessionNotKept_data()
{
    QTest::addColumn<Refusal>("refusal");
    QTest::newRow("keyring stayed locked") << Refusal::Locked;
    QTest::newRow("no keyring") << Refusal::NoKeychain;
    // A write refused for any reason, whether a locked keyring, no keyring or a failing write, is
    // the same case for sessionNotKept.
    QTest::newRow("keyring refuses the item") << Refusal::FailingWrites;
}

// The keychain does not take a new sign-in's session: the user is told, and the session saved
// before it (another account's) is marked for removal, so the next run never restores it.
void KeychainTest::sessionNotKept()
{
    QFETCH(Refusal, refusal);
    TestEnvironment world;
    auto *keychain = world.account().keychain();
    auto *secrets = world.secretStore();
    // u1's session must be stored first so that the failed store of u2 has an earlier session to
    // mark for removal.
    QVERIFY(await(keychain->storeSession(FirebaseUser{"u1", "a@example.com", {}, true, QStringLiteral("token-1"), {}})));
    QSignalSpy changes(keychain, &KeychainManager::sessionNotKeptChanged);
    refuse(secrets, refusal, true);
    ConsoleCapture console;
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Failed to store session")));
    QVERIFY(!await(keychain->storeSession(FirebaseUser{"u2", "b@example.com", {}, true, {}, {}})));
    QCOMPARE(console.count(QStringLiteral("KeychainManager: Failed to store session - ")), 1);
    // The flag that tells the user is set and announced once. The pending removal points at u1's
    // item, which still sits in the store.
    QVERIFY(keychain->sessionNotKept());
    QCOMPARE(changes.size(), 1);
    QVERIFY(keychain->sessionRemovalPending());

    // The next run over the same settings and keychain, the keychain answering again.
    refuse(secrets, refusal, false);
    {
        // A new manager over the same settings and store, as the next run would build it. It
        // learns of the pending removal from the settings, then removes u1's item on its first
        // load instead of returning it.
        KeychainManager nextRun(secrets, world.env().settings());
        QVERIFY(!await(nextRun.loadSession()).has_value());
        QVERIFY(!secrets->contains(KeychainManager::service, KeychainManager::sessionKey));
        QVERIFY(!nextRun.sessionRemovalPending());
    }

    // The first manager stores u2 now that the store answers. This clears sessionNotKept and emits
    // a second change.
    QVERIFY(await(keychain->storeSession(FirebaseUser{"u2", "b@example.com", {}, true, {}, {}})));
    QVERIFY(!keychain->sessionNotKept());
    QCOMPARE(changes.size(), 2);
}

void KeychainTest::removalNotThrough_data()
{
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<bool>("askedAgain");
    QTest::addColumn<bool>("signInAfter");
    // Columns: whether a load calls the store again without a prompt, and whether the next run
    // signs in before it loads.
    QTest::newRow("keyring stayed locked") << Refusal::Locked << false << false;
    QTest::newRow("no keyring for a while") << Refusal::NoKeychain << true << false;
    QTest::newRow("locked, then a new sign-in") << Refusal::Locked << false << true;
}

// The user signs out and the keyring does not let the item go: the sign-out still holds, in
// this run and the next, until the item is gone or a new sign-in replaces it.
void KeychainTest::removalNotThrough()
{
    QFETCH(Refusal, refusal);
    QFETCH(bool, askedAgain);
    QFETCH(bool, signInAfter);
    TestEnvironment world;
    auto *keychain = world.account().keychain();
    auto *secrets = world.secretStore();
    const FirebaseUser user{"u1", "a@example.com", {}, true, QStringLiteral("token-1"), {}};
    QVERIFY(await(keychain->storeSession(user)));
    QVERIFY(!keychain->sessionRemovalPending());

    refuse(secrets, refusal, true);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Failed to remove session")));
    // The refused clear leaves the item in place, marks the removal as pending and sets
    // readProblem to NotRemoved.
    await(keychain->clearSession());
    QVERIFY(secrets->contains(KeychainManager::service, KeychainManager::sessionKey));
    QVERIFY(keychain->sessionRemovalPending());
    QCOMPARE(keychain->readProblem(), KeychainManager::ReadProblem::NotRemoved);
    // A periodic check: no prompt again after a dismissed one.
    const int calls = secrets->calls();
    if (askedAgain)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Failed to remove session")));
    // While a removal is pending, a load tries the removal again and does not read the item. It
    // costs 0 store calls when locked and 1 when no keyring answers.
    QVERIFY(!await(keychain->loadSession()).has_value());
    QCOMPARE(secrets->calls() - calls, askedAgain ? 1 : 0);
    // Retry: the keychain is asked again, and still says no.
    keychain->allowUnlockPrompt();
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Failed to remove session")));
    QVERIFY(!await(keychain->loadSession()));
    // allowUnlockPrompt makes the retry call the store once more in both cases; the refusal is
    // still on, so the removal stays pending.
    QCOMPARE(secrets->calls() - calls, askedAgain ? 2 : 1);
    QVERIFY(keychain->sessionRemovalPending());

    // The next run over the same settings and keychain, the keychain answering again: the
    // signed-out session is not read but removed.
    refuse(secrets, refusal, false);
    KeychainManager nextRun(secrets, world.env().settings());
    // A new sign-in overwrites the signed-out item, which ends the pending removal without
    // removing anything, so the load returns the new user.
    if (signInAfter) {
        const FirebaseUser other{"u2", "b@example.com", {}, true, QStringLiteral("token-2"), {}};
        QVERIFY(await(nextRun.storeSession(other)));
        QVERIFY(!nextRun.sessionRemovalPending());
        QCOMPARE(await(nextRun.loadSession()), std::optional<FirebaseUser>(other));
        return;
    }
    QVERIFY(nextRun.sessionRemovalPending());
    // The first load of the next run removes the item and returns nothing; only then does the flag
    // clear and readProblem go back to None.
    QVERIFY(!await(nextRun.loadSession()));
    QVERIFY(!secrets->contains(KeychainManager::service, KeychainManager::sessionKey));
    QVERIFY(!nextRun.sessionRemovalPending());
    QCOMPARE(nextRun.readProblem(), KeychainManager::ReadProblem::None);
    // From then on the keychain is read as before.
    QVERIFY(await(nextRun.storeSession(user)));
    QCOMPARE(await(nextRun.loadSession()), std::optional<FirebaseUser>(user));
}

QTEST_GUILESS_MAIN(KeychainTest)
#include "tst_keychain.moc"
