// When the session is checked, restored or given up: every event the session supervisor hears,
// in every state the stored session can be in. Counts the keychain reads on the memory store
// and the token checks in the stand-in's request log.
#include "AccountTesting.h"
#include "StandInAccounts.h"
#include "TestEnvironment.h"

#include "account/AccountServices.h"
#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "account/KeychainManager.h"
#include "account/SessionRestorer.h"
#include "account/SessionSupervisor.h"
#include "app/AppServices.h"
#include "billing/BillingV3Client.h"
#include "billing/UsageEventsClient.h"
#include "core/CoreServices.h"
#include "history/PromptHistoryManager.h"
#include "shortcuts/CloudShortcutStoreV2.h"
#include "core/NetworkMonitor.h"
#include "core/SignalWait.h"
#include "platform/fake/FakePathMonitor.h"
#include "platform/fake/FakeSystemEvents.h"
#include "platform/fake/MemorySecretStore.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vantrel;
using namespace std::chrono_literals;
using namespace vantrel::testing;
using Event = SessionSupervisor::Event;

namespace {

enum class State { NothingStored, StoredValid, StoredRejected, Offline, KeyringLocked };

// An endpoint that answers 401 to a session whose token the token check treats so.
enum class Refusing { ShortcutList, History, Billing, Usage };
enum class TokenCheck { Accepts, Fails, Refuses };

const char *name(Event event)
{
    switch (event) {
    case Event::Start: return "start";
    case Event::Activation: return "activation";
    case Event::Wake: return "wake";
    case Event::NetworkBack: return "network back";
    case Event::PeriodicTick: return "periodic tick";
    case Event::Unauthorized: return "401";
    case Event::Retry: return "retry";
    }
    return "";
}

const char *name(State state)
{
    switch (state) {
    case State::NothingStored: return "nothing stored";
    case State::StoredValid: return "stored and valid";
    case State::StoredRejected: return "stored and rejected";
    case State::Offline: return "offline";
    case State::KeyringLocked: return "keyring locked";
    }
    return "";
}

int tokenChecks(TestEnvironment &world)
{
    int n = 0;
    for (const auto &r : world.backend().requestsTo("GET", "/v2/auth/validate"))
        n += r.bearer().isEmpty() ? 0 : 1;
    return n;
}

// A keychain whose every call waits until the test lets it through, as while the desktop's
// unlock prompt is up; what the call then finds is the store's state at that moment.
class HeldSecretStore : public platform::MemorySecretStore
{
    Q_OBJECT
public:
    bool holding = false;
    int waiting = 0;

    void release()
    {
        holding = false;
        Q_EMIT released();
    }

    QCoro::Task<Result> write(const QString &service, const QString &key, const QByteArray &data) override
    {
        co_await held();
        co_return co_await MemorySecretStore::write(service, key, data);
    }
    QCoro::Task<Result> read(const QString &service, const QString &key) override
    {
        co_await held();
        co_return co_await MemorySecretStore::read(service, key);
    }
    QCoro::Task<Result> remove(const QString &service, const QString &key) override
    {
        co_await held();
        co_return co_await MemorySecretStore::remove(service, key);
    }

Q_SIGNALS:
    void released();

private:
    QCoro::Task<void> held()
    {
        if (!holding)
            co_return;
        ++waiting;
        co_await waitForSignal(this, &HeldSecretStore::released, std::chrono::hours(1));
        --waiting;
    }
};

// What the stand-in says when it refuses a token, as the sign-in view shows it.
const QString kBackendRefusal = QStringLiteral("Invalid or expired token.");

FirebaseUser storedRecord(TestEnvironment &world, const QString &email)
{
    auto &accounts = world.backend().module<StandInAccounts>();
    const QString userId = accounts.createAccount(email, kTestPassword);
    return FirebaseUser{userId, email, {}, true, world.backend().issueToken(userId), QStringLiteral("refresh")};
}

} // namespace

Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(Refusing)
Q_DECLARE_METATYPE(TokenCheck)

class SessionSupervisorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void eachEventInEachState_data();
    void eachEventInEachState();
    void signInWhileStartCheckWaitsForTheKeychain_data();
    void signInWhileStartCheckWaitsForTheKeychain();
    void signInOverAnotherStoredAccountWhileTheKeychainWaits();
    void unsavedSignInNeverBringsTheOlderAccountBack();
    void reasonForTheSignInView_data();
    void reasonForTheSignInView();
    void periodicCheckOutlastsAClockSetBack();
    void refusingEndpointIsRecoveredOncePerToken_data();
    void refusingEndpointIsRecoveredOncePerToken();
};

void SessionSupervisorTest::eachEventInEachState_data()
{
    QTest::addColumn<Event>("event");
    QTest::addColumn<State>("state");
    QTest::addColumn<bool>("signedInBefore");
    QTest::addColumn<int>("reads");
    QTest::addColumn<int>("checks");
    QTest::addColumn<bool>("signInNeeded");
    QTest::addColumn<bool>("storedAfter");
    QTest::addColumn<bool>("signedInAfter");

    const Event events[] = {Event::Start, Event::Activation, Event::Wake, Event::NetworkBack, Event::PeriodicTick, Event::Unauthorized};
    const State states[] = {State::NothingStored, State::StoredValid, State::StoredRejected, State::Offline, State::KeyringLocked};
    for (Event event : events) {
        for (State state : states) {
            // Signed out: the stored session is read once and, unless offline, its token checked
            // once; a refusal removes it and asks for the sign-in view, as a wake that leaves
            // nobody signed in does.
            {
                const bool stored = state != State::NothingStored;
                const bool readable = stored && state != State::KeyringLocked;
                const bool checked = readable && state != State::Offline;
                const bool rejected = state == State::StoredRejected;
                const bool adopted = readable && !rejected;
                QTest::addRow("%s, %s, signed out", name(event), name(state))
                    << event << state << false << 1 << (checked ? 1 : 0) << (rejected || (event == Event::Wake && !adopted))
                    << (stored && !rejected) << adopted;
            }
            // Signed in: the keychain is not read; the token in memory is checked once, except
            // at the start check, and offline.
            // A request answered 401 restores the stored session instead: one read, one check.
            if (state != State::NothingStored) {
                const bool restores = event == Event::Unauthorized;
                const bool checked = event != Event::Start && state != State::Offline && !(restores && state == State::KeyringLocked);
                const bool rejected = checked && state == State::StoredRejected;
                QTest::addRow("%s, %s, signed in", name(event), name(state))
                    << event << state << true << (restores ? 1 : 0) << (checked ? 1 : 0) << rejected << !rejected << !rejected;
            }
        }
    }
}

void SessionSupervisorTest::eachEventInEachState()
{
    QFETCH(Event, event);
    QFETCH(State, state);
    QFETCH(bool, signedInBefore);
    TestEnvironment world;
    QDateTime now = QDateTime::currentDateTimeUtc();
    world.env().clock = [&now] { return now; };
    if (event == Event::PeriodicTick)
        world.env().intervals.sessionCheck = 50ms;
    AppServices &root = world.services();
    auto *manager = root.account().auth();
    auto *supervisor = root.account().session();
    auto *store = world.secretStore();
    auto *monitor = root.core().networkMonitor();
    monitor->start();
    QVERIFY(waitUntil([monitor] { return monitor->isConnected(); }));

    FirebaseUser record = storedRecord(world, kTestEmail);
    if (signedInBefore) {
        // Signed in with the seeding of the default shortcuts over: no request of its own meets
        // the refusal below.
        record = signInWithoutShortcuts(world);
        QVERIFY(waitUntil([&] { return await(root.account().keychain()->loadSession()).has_value(); }));
    } else if (state != State::NothingStored) {
        QVERIFY(await(root.account().keychain()->storeSession(record)));
    }
    // Whatever the start-up of the connectivity monitor and the sign-in set going has ended.
    QVERIFY(waitUntil([&] { return !supervisor->isRecovering() && !manager->isRefreshing(); }));
    if (state == State::StoredRejected)
        world.backend().revokeTokensOf(record.userId);
    if (state == State::Offline) {
        world.backend().setUnreachable(true);
        world.pathMonitor()->setPath(platform::NetworkPath{false, {}});
        QVERIFY(waitUntil([monitor] { return !monitor->isConnected(); }));
    }
    if (state == State::KeyringLocked)
        store->setLocked(true);

    QSignalSpy needed(supervisor, &SessionSupervisor::signInNeeded);
    world.backend().clearRequests();
    const int readsBefore = store->reads();
    std::optional<int> readsSeen, checks;
    QObject context;
    QObject::connect(supervisor, &SessionSupervisor::recoveryFinished, &context, [&] {
        if (!readsSeen) {
            readsSeen = store->reads() - readsBefore;
            checks = tokenChecks(world);
        }
    });

    switch (event) {
    case Event::Start:
        await(supervisor->checkAtStart());
        break;
    case Event::Activation:
        world.systemEvents()->simulateBecameActive();
        break;
    case Event::Wake:
        world.systemEvents()->simulateWake();
        break;
    case Event::NetworkBack:
        Q_EMIT monitor->connectionRestored();
        break;
    case Event::PeriodicTick:
        supervisor->start();
        now = now.addSecs(60);
        break;
    case Event::Unauthorized:
        await(supervisor->recoverAfterUnauthorized());
        break;
    case Event::Retry:
        break;
    }
    QVERIFY2(waitUntil([&] { return readsSeen.has_value(); }), "the event started no recovery");
    // Signed in, the event itself reads nothing; a request of the shortcut list that meets the
    // refused token meanwhile is a 401 of its own, which may be the recovery that answers.
    QFETCH(int, reads);
    const bool asyncEvent = event == Event::PeriodicTick || event == Event::Wake;
    if (signedInBefore && state == State::StoredRejected && asyncEvent)
        QVERIFY(*readsSeen <= 1);
    else
        QCOMPARE(*readsSeen, reads);
    QTEST(*checks, "checks");
    QTEST(needed.size() == 1, "signInNeeded");
    QVERIFY(needed.size() <= 1);
    QTEST(manager->isAuthenticated(), "signedInAfter");
    QCOMPARE(world.account().authContext()->isAuthenticated(), manager->isAuthenticated());
    // The sign-in view says why it is shown only when the backend refused the stored session.
    const bool refused = needed.size() == 1 && state == State::StoredRejected;
    QCOMPARE(supervisor->signInReason(), refused ? kBackendRefusal : QString());
    if (needed.size() == 1)
        QCOMPARE(needed.at(0).at(0).toString(), supervisor->signInReason());
    store->setLocked(false);
    QFETCH(bool, storedAfter);
    QVERIFY2(waitUntil([&] { return store->contains(KeychainManager::service, KeychainManager::sessionKey) == storedAfter; }),
             storedAfter ? "the stored session was removed" : "the stored session stayed");
}

void SessionSupervisorTest::signInWhileStartCheckWaitsForTheKeychain_data()
{
    QTest::addColumn<bool>("outlastTheWait");
    QTest::newRow("prompt dismissed") << false;
    QTest::newRow("prompt left up past the start check's wait") << true;
}

// The user signs in while the start check waits for the keychain (its unlock prompt is up),
// then dismisses the prompt, or leaves it up: the new sign-in stands.
void SessionSupervisorTest::signInWhileStartCheckWaitsForTheKeychain()
{
    QFETCH(bool, outlastTheWait);
    TestEnvironment world;
    auto *held = world.env().adopt(new HeldSecretStore);
    world.env().platform.secretStore = held;
    world.env().intervals.signalWait = 300ms;
    AppServices &root = world.services();
    auto *supervisor = root.account().session();
    QSignalSpy needed(supervisor, &SessionSupervisor::signInNeeded);
    held->holding = true;

    // The supervisor's own start check reads the keychain; the main window's check joins it.
    bool ownDone = false, joinedDone = false;
    auto own = [](SessionSupervisor *s, bool &done) -> QCoro::Task<void> {
        co_await s->checkAtStart();
        done = true;
    };
    auto first = own(supervisor, ownDone);
    QVERIFY(waitUntil([&] { return held->waiting == 1; }));
    auto second = own(supervisor, joinedDone);

    world.backend().module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
    await(root.account().auth()->signIn(kTestEmail, kTestPassword));
    QVERIFY(root.account().authContext()->isAuthenticated());
    if (outlastTheWait) {
        QVERIFY(waitUntil([&] { return joinedDone; }));
        QVERIFY(!ownDone);
    } else {
        held->setLocked(true); // the user said no to the prompt
    }
    held->release();
    QVERIFY(waitUntil([&] { return ownDone && joinedDone; }));
    QVERIFY(root.account().auth()->isAuthenticated());
    QVERIFY(root.account().authContext()->isAuthenticated());
    QCOMPARE(root.account().authContext()->currentUserEmail(), std::optional<QString>(kTestEmail));
    QCOMPARE(needed.size(), 0);
    // The sign-in's own keychain write queued behind the start check's read: a read queues behind
    // it in turn, so the test ends only once the write has run.
    held->setLocked(false);
    await(root.account().keychain()->loadSession());
}

// Another account was stored; while the keychain waits for its unlock, the user signs in with
// a new one, then unlocks: the new sign-in is kept, in memory and in the keychain.
void SessionSupervisorTest::signInOverAnotherStoredAccountWhileTheKeychainWaits()
{
    TestEnvironment world;
    auto *held = world.env().adopt(new HeldSecretStore);
    world.env().platform.secretStore = held;
    AppServices &root = world.services();
    const FirebaseUser previous = storedRecord(world, QStringLiteral("previous@example.com"));
    QVERIFY(await(root.account().keychain()->storeSession(previous)));
    held->holding = true;

    bool done = false;
    auto check = [](SessionSupervisor *s, bool &out) -> QCoro::Task<void> {
        co_await s->checkAtStart();
        out = true;
    };
    auto running = check(root.account().session(), done);
    QVERIFY(waitUntil([&] { return held->waiting == 1; }));
    world.backend().module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
    await(root.account().auth()->signIn(kTestEmail, kTestPassword));
    held->release(); // unlocked
    QVERIFY(waitUntil([&] { return done && held->waiting == 0; }));
    QCOMPARE(root.account().auth()->currentUser()->email, kTestEmail);
    QVERIFY(waitUntil([&] {
        const auto stored = await(root.account().keychain()->loadSession());
        return stored && stored->email == kTestEmail;
    }));
    QVERIFY(!root.account().keychain()->sessionNotKept());
}

// Another account is stored; the keychain waits for its unlock at start, the user signs in with a
// new one and dismisses the prompt: the new sign-in cannot be saved. The user is told that, and
// not that the old saved sign-in could not be read; the next start signs nobody in as the older
// account, and its item is gone.
void SessionSupervisorTest::unsavedSignInNeverBringsTheOlderAccountBack()
{
    QTemporaryDir settingsDir;
    const QString settingsFile = settingsDir.filePath(QStringLiteral("settings.ini"));
    QByteArray leftInTheKeychain;
    {
        TestEnvironment world;
        world.env().setSettingsFile(settingsFile);
        auto *held = world.env().adopt(new HeldSecretStore);
        world.env().platform.secretStore = held;
        AppServices &root = world.services();
        const FirebaseUser previous = storedRecord(world, QStringLiteral("previous@example.com"));
        QVERIFY(await(root.account().keychain()->storeSession(previous)));
        held->holding = true;

        bool done = false;
        auto check = [](SessionSupervisor *s, bool &out) -> QCoro::Task<void> {
            co_await s->checkAtStart();
            out = true;
        };
        auto running = check(root.account().session(), done);
        QVERIFY(waitUntil([&] { return held->waiting == 1; }));
        world.backend().module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
        await(root.account().auth()->signIn(kTestEmail, kTestPassword));
        held->setLocked(true); // the user dismissed the prompt, and every one after it
        held->release();
        QVERIFY(waitUntil([&] { return done && root.account().keychain()->sessionNotKept(); }));
        QCOMPARE(root.account().auth()->currentUser()->email, kTestEmail);
        QCOMPARE(root.account().keychain()->readProblem(), KeychainManager::ReadProblem::None);
        QVERIFY(root.account().keychain()->sessionRemovalPending());
        leftInTheKeychain = held->raw(KeychainManager::service, KeychainManager::sessionKey);
        QVERIFY(leftInTheKeychain.contains("previous@example.com"));
    }
    // The next start, the keychain unlocked: the older account's item is still in it.
    TestEnvironment world;
    world.env().setSettingsFile(settingsFile);
    world.secretStore()->setRaw(KeychainManager::service, KeychainManager::sessionKey, leftInTheKeychain);
    AppServices &root = world.services();
    storedRecord(world, QStringLiteral("previous@example.com")); // the backend would take it
    await(root.account().session()->checkAtStart());
    QVERIFY(!root.account().auth()->isAuthenticated());
    QVERIFY(!root.account().authContext()->isAuthenticated());
    QVERIFY(!world.secretStore()->contains(KeychainManager::service, KeychainManager::sessionKey));
    QVERIFY(!root.account().keychain()->sessionRemovalPending());
}

void SessionSupervisorTest::reasonForTheSignInView_data()
{
    QTest::addColumn<QString>("story");
    QTest::addColumn<QString>("reason");
    const QString words = kBackendRefusal;
    const QString expired = FirebaseAuthManager::sessionExpiredText();
    QTest::newRow("stored session refused at the start") << "refused at start" << words;
    QTest::newRow("session in use refused on activation") << "refused while signed in" << words;
    QTest::newRow("refused at the start without a word") << "refused at start, no words" << expired;
    QTest::newRow("refused on activation without a word") << "refused while signed in, no words" << expired;
    QTest::newRow("the user signed out") << "signed out" << QString();
    QTest::newRow("refused, then signed in again") << "refused, signed in" << QString();
    QTest::newRow("refused, then signed out") << "refused, signed out" << QString();
}

// What the sign-in view reads about why it is shown: the backend's words with the refusal of a
// stored session (our own text when it gave none), until the user signs in or out; a plain
// sign-out says nothing.
void SessionSupervisorTest::reasonForTheSignInView()
{
    QFETCH(QString, story);
    QFETCH(QString, reason);
    TestEnvironment world;
    const bool wordless = story.endsWith(QLatin1String(", no words"));
    if (wordless)
        story.chop(qstrlen(", no words"));
    AppServices &root = world.services();
    auto *supervisor = root.account().session();
    QSignalSpy changed(supervisor, &SessionSupervisor::signInReasonChanged);
    const FirebaseUser record = signInWithoutShortcuts(world);
    QVERIFY(waitUntil([&] { return !supervisor->isRecovering() && !root.account().auth()->isRefreshing(); }));
    if (wordless)
        world.backend().overrideRoute("GET", QStringLiteral("/v2/auth/validate"), RouteOverride{401, QByteArray()});
    if (story == "signed out") {
        await(root.account().auth()->signOut());
    } else if (story == "refused at start") {
        await(root.account().auth()->signOut());
        QVERIFY(await(root.account().keychain()->storeSession(record)));
        world.backend().revokeTokensOf(record.userId);
        await(supervisor->checkAtStart());
    } else {
        world.backend().revokeTokensOf(record.userId);
        world.systemEvents()->simulateBecameActive();
        QVERIFY(waitUntil([&] { return !supervisor->signInReason().isEmpty(); }));
        if (story == "refused, signed in") {
            signInWithoutShortcuts(world);
            QVERIFY(root.account().auth()->isAuthenticated());
        } else if (story == "refused, signed out") {
            await(root.account().auth()->signOut());
        }
    }
    QVERIFY(waitUntil([&] { return !supervisor->isRecovering(); }));
    QCOMPARE(supervisor->signInReason(), reason);
    if (!changed.isEmpty())
        QCOMPARE(changed.last().at(0).toString(), reason);
}

// The wall clock set back an hour (by hand, or by time synchronisation) must not hold the
// periodic check off for that hour. The test clock stands still otherwise: only the jump can
// make a check due.
void SessionSupervisorTest::periodicCheckOutlastsAClockSetBack()
{
    TestEnvironment world;
    QDateTime now = QDateTime::currentDateTimeUtc();
    world.env().clock = [&now] { return now; };
    world.env().intervals.sessionCheck = 50ms;
    AppServices &root = world.services();
    auto *monitor = root.core().networkMonitor();
    monitor->start();
    QVERIFY(waitUntil([monitor] { return monitor->isConnected(); }));
    signInWithoutShortcuts(world);
    auto *supervisor = root.account().session();
    QVERIFY(waitUntil([&] { return !supervisor->isRecovering() && !root.account().auth()->isRefreshing(); }));
    supervisor->start();
    world.backend().clearRequests();
    auto *manager = root.account().auth();
    now = now.addSecs(-3600);
    QVERIFY2(waitUntil([&] { return manager->lastSessionCheck() == now; }), "the periodic check stopped");
    QVERIFY(tokenChecks(world) >= 1);
    // And it keeps its pace from there.
    now = now.addMSecs(60);
    QVERIFY(waitUntil([&] { return manager->lastSessionCheck() == now; }));
    QVERIFY(tokenChecks(world) >= 2);
}

void SessionSupervisorTest::refusingEndpointIsRecoveredOncePerToken_data()
{
    QTest::addColumn<Refusing>("endpoint");
    QTest::addColumn<TokenCheck>("check");
    const std::pair<Refusing, const char *> endpoints[] = {
        {Refusing::ShortcutList, "shortcut list"}, {Refusing::History, "history"}, {Refusing::Billing, "billing"}, {Refusing::Usage, "usage"}};
    const std::pair<TokenCheck, const char *> checks[] = {
        {TokenCheck::Accepts, "token check accepts"}, {TokenCheck::Fails, "token check fails"}, {TokenCheck::Refuses, "token check refuses"}};
    for (const auto &[endpoint, endpointName] : endpoints)
        for (const auto &[check, checkName] : checks)
            QTest::addRow("%s, %s", endpointName, checkName) << endpoint << check;
}

// An endpoint keeps answering 401 while the token check says what the row says. Whatever
// reacts to a recovery (the shortcut list reloads on an adoption, the authentication state
// follows it), the session is restored once for its token, each call sends at most its request
// and one re-send, and nothing goes on by itself once the calls have ended.
void SessionSupervisorTest::refusingEndpointIsRecoveredOncePerToken()
{
    QFETCH(Refusing, endpoint);
    QFETCH(TokenCheck, check);
    TestEnvironment world;
    AppServices &root = world.services();
    auto *manager = root.account().auth();
    auto *supervisor = root.account().session();
    auto *store = world.secretStore();
    auto *monitor = root.core().networkMonitor();
    monitor->start();
    QVERIFY(waitUntil([monitor] { return monitor->isConnected(); }));
    const FirebaseUser user = signInWithoutShortcuts(world);
    auto *shortcuts = root.content().shortcuts();
    shortcuts->start();
    QVERIFY(waitUntil([&] { return await(root.account().keychain()->loadSession()).has_value(); }));
    const auto settled = [&] {
        // Settled: nothing runs, and nothing more arrives within a while.
        qsizetype seen = -1;
        for (int quiet = 0; quiet < 5;) {
            QTest::qWait(40);
            const qsizetype now = world.backend().requests().size();
            quiet = (now == seen && !supervisor->isRecovering() && !manager->isRefreshing()) ? quiet + 1 : 0;
            seen = now;
            if (world.backend().requests().size() > 200)
                return false;
        }
        return true;
    };

    // The loads the sign-in and the start of the list set going are over.
    QVERIFY(settled());

    const std::pair<QByteArray, QString> route = [endpoint]() -> std::pair<QByteArray, QString> {
        switch (endpoint) {
        case Refusing::ShortcutList: return {"GET", QStringLiteral("/v2/shortcuts")};
        case Refusing::History: return {"GET", QStringLiteral("/v2/prompt-history")};
        case Refusing::Billing: return {"GET", QStringLiteral("/v3/wallet")};
        case Refusing::Usage: return {"GET", QStringLiteral("/v2/billing/usage-events")};
        }
        return {};
    }();
    world.backend().overrideRoute(route.first, route.second,
                                  RouteOverride{401, QByteArray(R"({"error":"unauthorized","message":"Invalid or expired token."})")});
    if (check == TokenCheck::Fails)
        world.backend().overrideRoute("GET", QStringLiteral("/v2/auth/validate"), RouteOverride{500, QByteArray("{}")});
    if (check == TokenCheck::Refuses)
        world.backend().revokeTokensOf(user.userId);

    QSignalSpy needed(supervisor, &SessionSupervisor::signInNeeded);
    QStringList shortcutTexts;
    QObject context;
    QObject::connect(shortcuts, &CloudShortcutStoreV2::syncErrorChanged, &context,
                     [&] { shortcutTexts.append(shortcuts->syncError().value_or(QString())); });
    world.backend().clearRequests();
    const int readsBefore = store->reads();
    const auto call = [&] {
        switch (endpoint) {
        case Refusing::ShortcutList:
            await(shortcuts->refreshShortcuts());
            break;
        case Refusing::History:
            await(root.content().history()->loadHistory(PromptHistoryFilters{}));
            break;
        case Refusing::Billing:
            try {
                await(root.content().billing()->getWalletStatus());
            } catch (const std::exception &) {
            }
            break;
        case Refusing::Usage: {
            bool done = false;
            root.content().usageEvents()->getUsageEvents(20, 0, [&done](auto) { done = true; });
            QVERIFY(waitUntil([&] { return done; }));
            break;
        }
        }
    };
    const auto endpointRequests = [&] { return world.backend().requestsTo(route.first, route.second).size(); };
    const int calls = 3;
    for (int i = 0; i < calls; ++i) {
        call();
        QVERIFY2(settled(), "requests go on by themselves");
        // The user reads that the list was refused once, not once per recovery.
        if (i == 0 && endpoint == Refusing::ShortcutList && check != TokenCheck::Refuses)
            QCOMPARE(shortcutTexts.count(CloudShortcutStoreV2::sessionExpiredText), 1);
    }

    // One restoration at most: one keychain read, and the token checks of one restoration.
    QVERIFY2(store->reads() - readsBefore <= 1, qPrintable(QStringLiteral("%1 keychain reads").arg(store->reads() - readsBefore)));
    QVERIFY(tokenChecks(world) <= SessionRestorer::maxRetryAttempts);
    QVERIFY2(endpointRequests() <= 2 * calls, qPrintable(QStringLiteral("%1 requests").arg(endpointRequests())));
    // The usage log has no recovery of its own: its refusal signs nobody out.
    const bool refused = check == TokenCheck::Refuses && endpoint != Refusing::Usage;
    QCOMPARE(needed.size(), refused ? 1 : 0);
    QCOMPARE(manager->isAuthenticated(), !refused);
    if (endpoint == Refusing::ShortcutList && !refused)
        QCOMPARE(shortcuts->syncError(), std::optional<QString>(CloudShortcutStoreV2::sessionExpiredText));
}

QTEST_GUILESS_MAIN(SessionSupervisorTest)
#include "shortcuts/ContentServices.h"
#include "tst_sessionsupervisor.moc"
