// The restoration of a stored session against scripted answers: no backend, no timer.
#include "TestEnvironment.h"

#include "account/KeychainManager.h"
#include "account/SessionRestorer.h"
#include "account/SessionValidator.h"
#include "platform/fake/MemorySecretStore.h"

#include <QTest>

using namespace vantrel;
using namespace std::chrono_literals;
using namespace vantrel::testing;
using Verdict = SessionValidator::Verdict;

namespace {

// The session that most rows store, with a token and no name.
const FirebaseUser stored{QStringLiteral("u1"), QStringLiteral("ann@example.com"), {}, true, QStringLiteral("token-1"), {}};

// Answers as scripted: one verdict per attempt, the last one repeated.
class ScriptedValidator : public SessionValidator
{
public:
    bool online = true;
    QList<Verdict> verdicts{Verdict::Valid};
    int validations = 0;
    std::function<void()> whileAsked; // runs while the answer is outstanding

    QCoro::Task<bool> hasInternet() override { co_return online; }
    QCoro::Task<Verdict> validate(std::optional<QString>) override
    {
        // One verdict per attempt, clamped to the last: with {Invalid, Valid}, attempt 0 gets
        // Invalid and attempts 1 and later get Valid.
        const Verdict verdict = verdicts.at(std::min<qsizetype>(validations, verdicts.size() - 1));
        ++validations;
        // Runs after the verdict is chosen and before it is returned, so the test can change the
        // session in memory between the question and the answer.
        if (whileAsked)
            whileAsked();
        co_return verdict;
    }
};

struct Restoration {
    TestEnvironment world{false};
    KeychainManager keychain = KeychainManager(world.secretStore(), world.env().settings());
    ScriptedValidator validator;
    std::optional<QString> currentEmail;
    bool authenticated = false;
    quint64 epoch = 0; // the session in memory's changes
    QList<FirebaseUser> adopted;
    int rejections = 0;
    QList<qint64> pauses; // ms

    // True when the stored session was adopted, or the session in memory stays signed in.
    bool run()
    {
        SessionRestorer::Session session;
        session.currentEmail = [this] { return currentEmail; };
        session.isAuthenticated = [this] { return authenticated; };
        session.adopt = [this](const FirebaseUser &user) { adopted.append(user); };
        session.epoch = [this] { return epoch; };
        // Retry waits of 20 ms, then 40 ms. The wait function only records each requested pause
        // and returns at once, so no timer runs.
        SessionRestorer restorer(&keychain, &validator, session, {20ms, 40ms}, [this](milliseconds wait) -> QCoro::Task<void> {
            pauses.append(wait.count());
            co_return;
        });
        switch (await(restorer.restore())) {
        case SessionRestorer::Outcome::Adopted:
            return true;
        // Superseded means the session in memory changed during the restore, so the answer is
        // whatever memory now holds.
        case SessionRestorer::Outcome::Superseded:
            return authenticated;
        case SessionRestorer::Outcome::Rejected:
            ++rejections;
            return false;
        // Any other outcome counts as not restored.
        default:
            return false;
        }
    }
};

} // namespace

class SessionRestorerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outcomes_data();
    void outcomes();
    void sessionChangedWhileAsking();
};

void SessionRestorerTest::outcomes_data()
{
    QTest::addColumn<bool>("isStored");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QList<Verdict>>("verdicts");
    QTest::addColumn<QString>("signedInAs"); // empty: nobody in memory
    QTest::addColumn<bool>("restored");
    QTest::addColumn<int>("validations");
    QTest::addColumn<QList<qint64>>("pauses");
    QTest::addColumn<bool>("rejected");
    QTest::addColumn<bool>("keptInKeychain");

    const QList<Verdict> valid{Verdict::Valid};
    const QList<qint64> none;
    // The test environment's retry waits: 20 ms, then 40 ms.
    QTest::newRow("nothing stored") << false << true << valid << "" << false << 0 << none << false << false;
    QTest::newRow("valid at once") << true << true << valid << "" << true << 1 << none << false << true;
    QTest::newRow("offline: kept without asking") << true << false << valid << "" << true << 0 << none << false << true;
    QTest::newRow("valid on the second attempt") << true << true << QList<Verdict>{Verdict::Invalid, Verdict::Valid} << ""
                                                 << true << 2 << QList<qint64>{20} << false << true;
    QTest::newRow("invalid three times: kept for later") << true << true << QList<Verdict>{Verdict::Invalid} << "" << true << 3
                                                         << QList<qint64>{20, 40} << false << true;
    QTest::newRow("rejected: no retry") << true << true << QList<Verdict>{Verdict::Rejected} << "" << false << 1 << none << true
                                        << true;
    QTest::newRow("same user in memory") << true << true << valid << "ann@example.com" << true << 1 << none << false << true;
    QTest::newRow("another user in memory") << true << true << valid << "bob@example.com" << false << 0 << none << false << false;
}

void SessionRestorerTest::outcomes()
{
    QFETCH(bool, isStored);
    QFETCH(bool, online);
    QFETCH(QList<Verdict>, verdicts);
    QFETCH(QString, signedInAs);
    Restoration r;
    // The session is stored before run() so the restorer finds it in the keychain.
    if (isStored)
        r.keychain.storeSession(stored);
    r.validator.online = online;
    r.validator.verdicts = verdicts;
    if (!signedInAs.isEmpty())
        r.currentEmail = signedInAs;

    // QTEST compares each value with the column of that name in the current row.
    QTEST(r.run(), "restored");
    QTEST(r.validator.validations, "validations");
    QTEST(r.pauses, "pauses");
    QTEST(r.rejections == 1, "rejected");
    QTEST(await(r.keychain.loadSession()).has_value(), "keptInKeychain");
    QFETCH(bool, restored);
    // A restore adopts the stored session exactly once; any other outcome adopts nothing.
    QCOMPARE(r.adopted, restored ? QList<FirebaseUser>{stored} : QList<FirebaseUser>{});
}

void SessionRestorerTest::sessionChangedWhileAsking()
{
    // A sign-out while the backend is asked: the record loaded before is stale and must not
    // sign the user back in; the answer is the state in memory.
    {
        Restoration r;
        r.keychain.storeSession(stored);
        // The sign-out and the epoch bump happen while the validator is asked. The restorer must
        // drop the record it loaded before, and with nobody authenticated run() returns false.
        r.validator.whileAsked = [&] {
            r.keychain.clearSession();
            ++r.epoch;
        };
        QCOMPARE(r.run(), false);
        QVERIFY(r.adopted.isEmpty());
    }
    // Another account signed in meanwhile: it stays, and is not rejected.
    {
        Restoration r;
        r.keychain.storeSession(stored);
        r.validator.verdicts = {Verdict::Rejected};
        // The Rejected verdict arrives after the epoch moved, so it is ignored: the other account
        // stays signed in and no rejection is counted.
        r.validator.whileAsked = [&] {
            r.currentEmail = QStringLiteral("bob@example.com");
            r.authenticated = true;
            ++r.epoch;
        };
        QCOMPARE(r.run(), true);
        QVERIFY(r.adopted.isEmpty());
        QCOMPARE(r.rejections, 0);
    }
}

QTEST_GUILESS_MAIN(SessionRestorerTest)
#include "tst_restorer.moc"
