#include "AccountTesting.h"
#include "StandInAccounts.h"
#include "TestEnvironment.h"

#include "account/APIClient.h"
#include "account/AuthContext.h"
#include "account/BackendSessionValidator.h"
#include "account/FirebaseAuthError.h"
#include "account/FirebaseAuthManager.h"
#include "history/PromptHistoryManager.h"
#include "account/KeychainManager.h"
#include "account/SessionSupervisor.h"
#include "app/AppServices.h"
#include "core/Console.h"
#include "core/NetworkMonitor.h"
#include "platform/fake/FakePathMonitor.h"
#include "platform/fake/FakeSystemEvents.h"
#include "platform/fake/MemorySecretStore.h"

#include <QTest>

using namespace vantrel;
using namespace std::chrono_literals;
using namespace vantrel::testing;

namespace {

// Labels Posted appends, one per emitted signal, so tests can compare the order of announcements
// as a string list.
const QString AuthenticationChanged = QStringLiteral("authenticationChanged");
const QString SignInNeeded = QStringLiteral("signInNeeded");

// Records what the authentication state and the session supervisor announce while alive.
struct Posted {
    // Signal labels in emission order; a test compares the whole list, so an extra or missing
    // emission fails it.
    QStringList names;
    // Context object of both connections: declared after names, it is destroyed first, which
    // disconnects the lambdas before the list they append to goes away.
    QObject context;
    explicit Posted(TestEnvironment &world)
    {
        QObject::connect(world.account().authContext(), &AuthContext::authenticationChanged, &context,
                         [this] { names.append(AuthenticationChanged); });
        QObject::connect(world.account().session(), &SessionSupervisor::signInNeeded, &context,
                         [this] { names.append(SignInNeeded); });
    }
};

// A session the stand-in knows, stored in the keychain as a previous run left it.
FirebaseUser storeKnownSession(TestEnvironment &world, const QString &email = kTestEmail)
{
    const QString userId = world.backend().module<StandInAccounts>().createAccount(email, kTestPassword);
    // The record carries a backend-issued token for that account, so restoring it hits a real
    // check rather than an unknown token.
    FirebaseUser user{userId, email, QStringLiteral("Tess"), true, world.backend().issueToken(userId), QStringLiteral("refresh")};
    // Written straight to the keychain without signing in, so the manager starts signed out with
    // something to restore.
    world.account().keychain()->storeSession(user);
    return user;
}

void goOffline(TestEnvironment &world)
{
    auto *monitor = world.core().networkMonitor();
    // The monitor is started and queued events run before the path changes, so the offline path is
    // the last state it sees.
    monitor->start();
    QCoreApplication::processEvents();
    world.pathMonitor()->setPath(platform::NetworkPath{false, {}});
    // On failure QVERIFY returns from this helper only; the calling test carries on.
    QVERIFY(waitUntil([monitor] { return !monitor->isConnected(); }));
}

int validations(TestEnvironment &world)
{
    int n = 0;
    // Only requests carrying a bearer count as token checks; a validate request without one adds
    // nothing.
    for (const auto &r : world.backend().requestsTo("GET", "/v2/auth/validate"))
        n += r.bearer().isEmpty() ? 0 : 1;
    return n;
}

} // namespace

class SessionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tokenWithoutUser();
    void tokenIsReturnedAsStored();
    void restoreWithoutStoredSession();
    void restoreValidSession();
    void restoreEmailMismatchClearsStoredSession();
    void restoreOfflineAdoptsWithoutValidation();
    void restoreRetries_data();
    void restoreRetries();
    void rejectedTokenIsNotAdopted();
    void rejectedTokenSignsOutSignedInUser();
    void concurrentRestorationsShareOne();
    void failedRestorationFreesTheNext();
    void restorationOvertakenBySessionChange_data();
    void restorationOvertakenBySessionChange();
    void signOutClearsEverything();
    void restartRestoresStoredSession();
};

// With nobody signed in, asking for a token throws NotAuthenticated and sends nothing to the
// backend.
void SessionTest::tokenWithoutUser()
{
    TestEnvironment world;
    try {
        await(world.account().auth()->getIdToken());
        QFAIL("expected NotAuthenticated");
    } catch (const FirebaseAuthError &e) {
        QCOMPARE(e.kind(), FirebaseAuthError::Kind::NotAuthenticated);
        QCOMPARE(e.errorDescription(), QStringLiteral("User is not authenticated"));
    }
    QVERIFY(world.backend().requests().isEmpty());
}

void SessionTest::tokenIsReturnedAsStored()
{
    TestEnvironment world;
    const FirebaseUser user = signInTestUser(world);
    // The backend now refuses the token, yet the calls below still return it: handing out the
    // token does not check it with the backend.
    world.backend().revokeTokensOf(user.userId);
    world.backend().clearRequests();
    // Handing the token out must not consume the one in memory.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(await(world.account().auth()->getIdToken()), *user.idToken);
        QCOMPARE(await(world.account().auth()->getIdTokenForNonCriticalOperation()), *user.idToken);
    }
    // After four calls the user in memory still holds the same token.
    QCOMPARE(world.account().auth()->currentUser()->idToken, user.idToken);
    QVERIFY(world.backend().requests().isEmpty());
}

void SessionTest::restoreWithoutStoredSession()
{
    TestEnvironment world;
    auto *manager = world.account().auth();
    // Nothing stored: restoreSession yields false and leaves no refresh marked as running.
    QCOMPARE(await(manager->restoreSession()), false);
    QVERIFY(!manager->isAuthenticated());
    QVERIFY(!manager->isRefreshing());
}

void SessionTest::restoreValidSession()
{
    TestEnvironment world;
    const FirebaseUser stored = storeKnownSession(world);
    Posted posted(world);
    auto *manager = world.account().auth();
    QCOMPARE(await(manager->restoreSession()), true);
    QVERIFY(manager->isAuthenticated());
    QCOMPARE(manager->currentUser(), std::optional<FirebaseUser>(stored));
    QCOMPARE(world.account().authContext()->currentUserEmail(), std::optional<QString>(stored.email));
    // A successful restore announces exactly one authentication change and no sign-in request.
    QCOMPARE(posted.names, QStringList{AuthenticationChanged});
    // Exactly one token check; the periodic check is then scheduled and the check time recorded.
    QCOMPARE(validations(world), 1);
    QVERIFY(world.account().session()->isSessionCheckScheduled());
    QVERIFY(manager->lastSessionCheck().isValid());
}

void SessionTest::restoreEmailMismatchClearsStoredSession()
{
    TestEnvironment world;
    const FirebaseUser current = signInTestUser(world);
    // The stored email differs from the signed-in one only in letter case and is treated as a
    // different user.
    storeKnownSession(world, QStringLiteral("Tester@example.com")); // another letter case is another user
    auto *manager = world.account().auth();
    // The mismatch makes the restore fail and removes the stored record, while the user already
    // signed in stays signed in.
    QCOMPARE(await(manager->restoreSession()), false);
    QVERIFY(!await(world.account().keychain()->loadSession()).has_value());
    QCOMPARE(manager->currentUser(), std::optional<FirebaseUser>(current));
    QVERIFY(manager->isAuthenticated());
}

void SessionTest::restoreOfflineAdoptsWithoutValidation()
{
    TestEnvironment world;
    goOffline(world);
    storeKnownSession(world);
    // Earlier requests are dropped so the count below covers the restore alone; offline, the
    // stored session is adopted with no token check.
    world.backend().clearRequests();
    QCOMPARE(await(world.account().auth()->restoreSession()), true);
    QVERIFY(world.account().auth()->isAuthenticated());
    QCOMPARE(validations(world), 0);
}

void SessionTest::restoreRetries_data()
{
    // answers are the scripted token-check statuses; attempts is how many token checks the restore
    // should send.
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("attempts");
    QTest::newRow("500 then 200") << QList<int>{500, 200} << 2;
    // Three server errors still end in adoption: failures that are not refusals keep the stored
    // session once the retries run out.
    QTest::newRow("500 three times: preserved") << QList<int>{500, 500, 500} << 3;
    QTest::newRow("502, 503, 200") << QList<int>{502, 503, 200} << 3;
}

void SessionTest::restoreRetries()
{
    QFETCH(QList<int>, answers);
    QFETCH(int, attempts);
    TestEnvironment world;
    storeKnownSession(world);
    world.backend().module<StandInAccounts>().scriptedValidations = answers;
    QCOMPARE(await(world.account().auth()->restoreSession()), true);
    QVERIFY(world.account().auth()->isAuthenticated());
    // For {502, 503, 200}: two errors retried, the third request succeeds, so three checks; for
    // {500, 200}, two.
    QCOMPARE(validations(world), attempts);
}

void SessionTest::rejectedTokenIsNotAdopted()
{
    TestEnvironment world;
    const FirebaseUser stored = storeKnownSession(world);
    // Only this token is revoked, so its check gets a definite refusal.
    world.backend().revokeToken(*stored.idToken);
    Posted posted(world);
    auto *manager = world.account().auth();
    QCOMPARE(await(manager->restoreSession()), false);
    QVERIFY(!manager->isAuthenticated());
    QVERIFY(!manager->currentUser());
    // A definite refusal ends the restoration at once: no retries. The stored session goes (its
    // token will never be taken again) and the user is asked to sign in.
    QCOMPARE(validations(world), 1);
    QCOMPARE(posted.names, QStringList{SignInNeeded});
    // The keychain removal can finish after restoreSession returns, hence the wait.
    QVERIFY(waitUntil([&] { return !await(world.account().keychain()->loadSession()).has_value(); }));
    // A second restore finds nothing stored and sends no further check.
    QCOMPARE(await(manager->restoreSession()), false);
    QCOMPARE(validations(world), 1);

    // A 403 is a refusal too.
    storeKnownSession(world, QStringLiteral("second@example.com"));
    // The next check answers 403; the count rising by exactly one shows no retry followed.
    world.backend().module<StandInAccounts>().scriptedValidations = {403};
    QCOMPARE(await(manager->restoreSession()), false);
    QCOMPARE(validations(world), 2);
    QCOMPARE(posted.names, (QStringList{SignInNeeded, SignInNeeded}));
}

void SessionTest::rejectedTokenSignsOutSignedInUser()
{
    TestEnvironment world;
    // The signed-in user's tokens are revoked, so restoring their stored session is refused.
    const FirebaseUser user = signInTestUser(world);
    world.backend().revokeTokensOf(user.userId);
    Posted posted(world);
    auto *manager = world.account().auth();
    QCOMPARE(await(manager->restoreSession()), false);
    QVERIFY(!manager->isAuthenticated());
    QVERIFY(!world.account().authContext()->isAuthenticated());
    QVERIFY(!await(world.account().keychain()->loadSession()).has_value());
    // Signing the user out announces the authentication change first, then the request to sign in.
    QCOMPARE(posted.names, (QStringList{AuthenticationChanged, SignInNeeded}));
}

void SessionTest::concurrentRestorationsShareOne()
{
    TestEnvironment world;
    storeKnownSession(world);
    auto *manager = world.account().auth();
    ConsoleCapture console;
    std::optional<bool> first, second;
    // Captureless coroutine lambda: the manager pointer and result reference live in the coroutine
    // frame, not in a closure that could be destroyed while it runs.
    auto run = [](FirebaseAuthManager *m, std::optional<bool> &out) -> QCoro::Task<void> { out = co_await m->restoreSession(); };
    // Both calls begin before either ends; the single token check below shows the second joined
    // the first.
    auto a = run(manager, first);
    auto b = run(manager, second);
    QVERIFY(waitUntil([&] { return first && second; }));
    QCOMPARE(*first, true);
    QCOMPARE(*second, true); // not the "signed out" that the state showed when it asked
    QCOMPARE(validations(world), 1);
}

void SessionTest::failedRestorationFreesTheNext()
{
    // A keychain whose reads throw, as a broken desktop layer could.
    class BreakableStore : public platform::MemorySecretStore
    {
    public:
        bool broken = false;
        QCoro::Task<Result> read(const QString &service, const QString &key) override
        {
            if (broken)
                throw std::runtime_error("keychain broke");
            co_return co_await MemorySecretStore::read(service, key);
        }
    };
    TestEnvironment world;
    // Installed before storeKnownSession, so the session is written to and read from this store.
    auto *store = world.env().adopt(new BreakableStore);
    world.env().platform.secretStore = store;
    storeKnownSession(world);
    auto *manager = world.account().auth();
    store->broken = true;
    // A throwing read makes the restore yield false and clears the refreshing flag instead of
    // leaving it set.
    QCOMPARE(await(manager->restoreSession()), false);
    QVERIFY(!manager->isRefreshing());

    store->broken = false;
    QCOMPARE(await(manager->restoreSession()), true); // runs, rather than waiting for the failed one
    QVERIFY(manager->isAuthenticated());
}

void SessionTest::restorationOvertakenBySessionChange_data()
{
    QTest::addColumn<bool>("signInOther");
    QTest::addColumn<int>("validationStatus");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("finalEmail");
    const QString other = QStringLiteral("other@example.com");
    // Signed out meanwhile: false and nobody kept; another user signed in: true with that user
    // kept, even when the old token is refused.
    QTest::newRow("signed out meanwhile") << false << 200 << false << QString();
    QTest::newRow("signed out meanwhile, old token refused") << false << 401 << false << QString();
    QTest::newRow("another user signed in meanwhile") << true << 200 << true << other;
    QTest::newRow("another user signed in meanwhile, old token refused") << true << 401 << true << other;
}

// The stored record a restoration loaded goes stale when the user signs out or in while the
// restoration waits for the backend: the later decision of the user stands.
void SessionTest::restorationOvertakenBySessionChange()
{
    QFETCH(bool, signInOther);
    QFETCH(int, validationStatus);
    QFETCH(bool, result);
    QFETCH(QString, finalEmail);
    TestEnvironment world;
    auto *monitor = world.core().networkMonitor();
    monitor->start();
    // Online, so the restore sends a token check rather than adopting the session unchecked.
    QVERIFY(waitUntil([monitor] { return monitor->isConnected(); }));
    storeKnownSession(world);
    const QString other = QStringLiteral("other@example.com");
    world.backend().module<StandInAccounts>().createAccount(other, kTestPassword);
    // Every token check gets the row's status, late enough that the sign-in or sign-out below
    // lands while the restore waits.
    world.backend().overrideRoute("GET", "/v2/auth/validate", RouteOverride{validationStatus, QByteArray("{}"), 300});
    Posted posted(world);
    auto *manager = world.account().auth();
    std::optional<bool> restored;
    auto run = [](FirebaseAuthManager *m, std::optional<bool> &out) -> QCoro::Task<void> { out = co_await m->restoreSession(); };
    // Started but not awaited, so the session change below runs while it is still pending.
    auto task = run(manager, restored);
    if (signInOther)
        await(manager->signIn(other, kTestPassword));
    else
        await(manager->signOut());
    QVERIFY(waitUntil([&] { return restored.has_value(); }));
    QCOMPARE(*restored, result);
    // An empty finalEmail means nobody should be signed in, in memory or in the keychain.
    QCOMPARE(manager->isAuthenticated(), !finalEmail.isEmpty());
    QCOMPARE(manager->currentUser() ? manager->currentUser()->email : QString(), finalEmail);
    const auto stored = await(world.account().keychain()->loadSession());
    QCOMPARE(stored ? stored->email : QString(), finalEmail);
    // A refusal of the stale token never asks the user to sign in.
    QVERIFY(!posted.names.contains(SignInNeeded));
}

void SessionTest::signOutClearsEverything()
{
    TestEnvironment world;
    signInTestUser(world);
    world.content().history(); // history listens for the sign-out
    Posted posted(world);
    ConsoleCapture console;
    auto *manager = world.account().auth();
    // Sign-out must report loading exactly twice: true on entry, false on exit.
    QSignalSpy loading(manager, &FirebaseAuthManager::isLoadingChanged);
    await(manager->signOut());
    QVERIFY(!manager->isAuthenticated());
    QVERIFY(!manager->currentUser());
    QVERIFY(!world.account().session()->isSessionCheckScheduled());
    QVERIFY(!await(world.account().keychain()->loadSession()).has_value());
    QCOMPARE(posted.names, QStringList{AuthenticationChanged});
    // The history manager must log that its cache was cleared, proving it heard the sign-out.
    QVERIFY(console.contains(QStringLiteral("📚 PromptHistoryManager: Clearing all cached data")));
    QCOMPARE(loading.size(), 2);
    QCOMPARE(loading.at(0).at(0).toBool(), true);
    QCOMPARE(loading.at(1).at(0).toBool(), false);
}

void SessionTest::restartRestoresStoredSession()
{
    TestEnvironment world;
    auto *manager = world.account().auth();
    world.backend().module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
    // Signing in stores the session in the shared keychain, which the restarted manager reads.
    await(manager->signIn(kTestEmail, kTestPassword));
    const auto signedIn = manager->currentUser();
    QVERIFY(signedIn);

    // The next run: a new manager finds the session in the keychain and checks it.
    FirebaseAuthManager restarted(world.account().keychain(),
                                  new BackendSessionValidator(world.env().transport(), world.core().networkMonitor(), world.env().endpoints.backendBaseUrl, 2s),
                                  nullptr, world.account().apiClient(), {}, [] { return QDateTime::currentDateTimeUtc(); });
    // A fresh manager starts signed out until it restores.
    QVERIFY(!restarted.isAuthenticated());
    QCOMPARE(await(restarted.restoreSession()), true);
    QCOMPARE(restarted.currentUser(), signedIn);
    // The newest token check carried the token from the first sign-in, so the restore checked the
    // stored session.
    QCOMPARE(world.backend().requestsTo("GET", "/v2/auth/validate").last().bearer(), signedIn->idToken->toUtf8());
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"
