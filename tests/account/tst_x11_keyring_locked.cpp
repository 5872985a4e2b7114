// The keychain against a real, locked gnome-keyring (the one scripts/with-test-session starts):
// the Secret Service shows its unlock prompt (gcr-prompter, on the test's X server) and the user
// takes their time, then dismisses it. The GUI thread never waits meanwhile, the user is told
// what happened, Retry asks again, and quitting with the prompt up does not hang. Runs alone (an x11 test):
// locking the login keyring must not reach other tests.
#include "AccountTesting.h"
#include "AppProcess.h"
#include "StandInAccounts.h"
#include "TestEnvironment.h"

#include "account/AccountServices.h"
#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "account/KeychainManager.h"
#include "account/SessionSupervisor.h"
#include "app/AppServices.h"
#include "platform/LibsecretSecretStore.h"
#include "ui/account/CapsuleButton.h"
#include "ui/account/EmailPasswordAuthView.h"
#include "ui/account/SavedSignInNotice.h"
#include "ui/account/SignInNotKeptBanner.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

const QString kKeyringPassword = QStringLiteral("test-keyring\n"); // as scripts/with-test-session pipes it in
const QString kLoginCollection = QStringLiteral("/org/freedesktop/secrets/collection/login");

bool xdotool(const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    const bool ok = process.waitForFinished(5000) && process.exitCode() == 0;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return ok;
}

// The keyring's unlock prompt is on the screen.
bool promptShown()
{
    QString windows;
    return xdotool({"search", "--onlyvisible", "--name", "Unlock"}, &windows) && !windows.isEmpty();
}

// What the user does at the prompt: press Escape (Cancel).
void dismissPrompt()
{
    xdotool({"key", "Escape"});
}

// One call to the Secret Service, answered before it returns.
QDBusMessage callKeyring(const QString &path, const QString &interface, const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

bool lockKeyring()
{
    const QDBusMessage reply = callKeyring(QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
                                           QStringLiteral("Lock"),
                                           {QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kLoginCollection)})});
    return reply.type() == QDBusMessage::ReplyMessage;
}

// A secret as the Secret Service carries it: session, parameters, value, content type.
struct WireSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

} // namespace

Q_DECLARE_METATYPE(WireSecret)

QDBusArgument &operator<<(QDBusArgument &argument, const WireSecret &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, WireSecret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

namespace {

// Unlocks the login keyring with its password without a prompt, as the desktop does at login
// (gnome-keyring's own interface for that; the password goes over a plain session).
bool unlockKeyring()
{
    qDBusRegisterMetaType<WireSecret>();
    const QDBusMessage opened = callKeyring(QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
                                            QStringLiteral("OpenSession"),
                                            {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() < 2) {
        qWarning().noquote() << "opening a session:" << opened.errorName() << opened.errorMessage();
        return false;
    }
    const auto session = qdbus_cast<QDBusObjectPath>(opened.arguments().at(1));
    const WireSecret master{session, {}, kKeyringPassword.toUtf8(), QStringLiteral("text/plain")};
    const QDBusMessage unlocked = callKeyring(QStringLiteral("/org/freedesktop/secrets"),
                                              QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
                                              QStringLiteral("UnlockWithMasterPassword"),
                                              {QVariant::fromValue(QDBusObjectPath(kLoginCollection)), QVariant::fromValue(master)});
    if (unlocked.type() != QDBusMessage::ReplyMessage)
        qWarning().noquote() << "unlocking the keyring:" << unlocked.errorName() << unlocked.errorMessage();
    return unlocked.type() == QDBusMessage::ReplyMessage;
}

bool keyringLocked()
{
    const QDBusMessage reply = callKeyring(kLoginCollection, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                           {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && qdbus_cast<QDBusVariant>(reply.arguments().at(0)).variant().toBool();
}

// Measures how long the GUI thread went without running a 20 ms timer.
class Ticker : public QObject
{
public:
    Ticker()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longestGap = qMax(m_longestGap, m_sinceTick.restart());
            ++m_ticks;
        });
        m_sinceTick.start();
        m_timer.start();
    }
    qint64 longestGap() const { return m_longestGap; }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longestGap = 0;
    int m_ticks = 0;
};

} // namespace

class LockedKeyringTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void promptDismissedThenRetried();
    void quitWithThePromptUp();
    void signOutWithThePromptDismissed();
    void signInWhileTheStartCheckWaitsForTheUnlock();
};

void LockedKeyringTest::initTestCase()
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()
        || !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value()) {
        if (qgetenv("CI") == "true")
            QFAIL("No Secret Service on the session bus under CI");
        QSKIP("No Secret Service on the session bus (run under scripts/with-test-session)");
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server for the keyring's prompt (scripts/with-test-session)");
}

void LockedKeyringTest::cleanup()
{
    // A prompt a failed test left up would be taken for the next test's own.
    if (promptShown()) {
        dismissPrompt();
        QVERIFY(waitUntil([] { return !promptShown(); }, 10000));
    }
    if (keyringLocked())
        QVERIFY(unlockKeyring());
    QVERIFY(!keyringLocked());
}

void LockedKeyringTest::promptDismissedThenRetried()
{
    TestEnvironment world;
    world.env().platform.secretStore = world.env().adopt(new platform::LibsecretSecretStore());
    AppServices &services = world.services();
    auto *keychain = services.account().keychain();
    auto *manager = services.account().auth();
    auto &accounts = world.backend().module<StandInAccounts>();
    const QString userId = accounts.createAccount(kTestEmail, kTestPassword);
    const FirebaseUser saved{userId, kTestEmail, {}, true, world.backend().issueToken(userId), {}};
    QVERIFY(await(keychain->storeSession(saved)));
    EmailPasswordAuthView signInView({manager, world.env().endpoints.loginPage, std::chrono::milliseconds(3000), keychain, services.account().session()});
    SignInNotKeptBanner notKept(keychain);

    QVERIFY(lockKeyring());
    QVERIFY(keyringLocked());
    Ticker ticker;

    // Start-up: the restoration reads the saved sign-in and the keyring asks to be unlocked.
    std::optional<bool> restored;
    auto restore = [](FirebaseAuthManager *m, std::optional<bool> &out) -> QCoro::Task<void> { out = co_await m->restoreSession(); };
    auto first = restore(manager, restored);
    QVERIFY2(waitUntil(promptShown, 15000), "the keyring showed no unlock prompt");
    // The user takes their time; the application goes on.
    QTest::qWait(1500);
    QVERIFY(!restored.has_value());
    dismissPrompt();
    QVERIFY(waitUntil([&] { return restored.has_value(); }, 15000));
    QCOMPARE(*restored, false);
    QVERIFY(!manager->isAuthenticated());
    QVERIFY(!services.account().authContext()->isAuthenticated());
    QCOMPARE(keychain->readProblem(), KeychainManager::ReadProblem::Unreadable);
    QCOMPARE(signInView.savedSignInNotice()->text(), SavedSignInNotice::unreadableText());

    // Periodic checks do not bring the prompt back; Retry does.
    QVERIFY(!await(keychain->loadSession()).has_value());
    QVERIFY(!promptShown());
    signInView.savedSignInNotice()->retryButton()->click();
    QVERIFY2(waitUntil(promptShown, 15000), "Retry showed no unlock prompt");
    QTest::qWait(500);
    dismissPrompt();
    QVERIFY(waitUntil([&] { return !promptShown() && !manager->isRefreshing(); }, 15000));
    QVERIFY(!manager->isAuthenticated());
    QCOMPARE(signInView.savedSignInNotice()->text(), SavedSignInNotice::unreadableText());

    // The user unlocks the keyring and presses Retry again: the saved sign-in is back.
    QVERIFY(unlockKeyring());
    signInView.savedSignInNotice()->retryButton()->click();
    QVERIFY(waitUntil([&] { return manager->isAuthenticated(); }, 15000));
    QCOMPARE(manager->currentUser()->email, kTestEmail);
    QCOMPARE(keychain->readProblem(), KeychainManager::ReadProblem::None);
    QVERIFY(signInView.savedSignInNotice()->text().isEmpty());

    // Locked again, a sign-in whose unlock prompt is dismissed still signs in, and the user is
    // told it will not be remembered.
    await(manager->signOut());
    QVERIFY(waitUntil([&] { return !await(keychain->loadSession()).has_value(); }));
    QVERIFY(lockKeyring());
    await(manager->signIn(kTestEmail, kTestPassword));
    QVERIFY(manager->isAuthenticated());
    QVERIFY2(waitUntil(promptShown, 15000), "storing the sign-in showed no unlock prompt");
    QVERIFY(notKept.isHidden());
    dismissPrompt();
    QVERIFY(waitUntil([&] { return keychain->sessionNotKept(); }, 15000));
    QVERIFY(!notKept.isHidden());
    QVERIFY(manager->isAuthenticated());

    // The GUI thread ran its timer all along, prompts included.
    QVERIFY(ticker.ticks() > 100);
    QVERIFY2(ticker.longestGap() < 1000, qPrintable(QStringLiteral("the GUI thread stood still for %1 ms").arg(ticker.longestGap())));
}

void LockedKeyringTest::quitWithThePromptUp()
{
    // The application starts with the keyring locked: its restoration brings the prompt up,
    // and the user quits instead of answering it.
    StandInBackend backend;
    QVERIFY(backend.start());
    // A saved sign-in to read: the keyring asks to unlock only for an item it holds.
    const QString userId = backend.module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
    const FirebaseUser saved{userId, kTestEmail, {}, true, backend.issueToken(userId), {}};
    platform::LibsecretSecretStore keyring;
    QCOMPARE(await(keyring.write(KeychainManager::service, KeychainManager::sessionKey,
                                 QJsonDocument(saved.toJson()).toJson(QJsonDocument::Compact)))
                 .status,
             platform::SecretStore::Status::Success);
    QVERIFY(lockKeyring());
    AppProcess app(backend.baseUrl());
    QVERIFY(app.start());
    QVERIFY2(waitUntil(promptShown, 20000), qPrintable(app.lines().join('\n')));
    QElapsedTimer quitting;
    quitting.start();
    app.terminate();
    QVERIFY2(app.waitForExit(10000), "the application hung at quit");
    QVERIFY2(quitting.elapsed() < 5000, qPrintable(QStringLiteral("quit took %1 ms").arg(quitting.elapsed())));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    if (app.exitCode() != 0)
        qWarning().noquote() << app.errorOutput().right(8000);
    QCOMPARE(app.exitCode(), 0);
    // The cancelled call takes the prompt down with it.
    QVERIFY(waitUntil([] { return !promptShown(); }, 10000));
    QVERIFY(unlockKeyring());
    await(keyring.remove(KeychainManager::service, KeychainManager::sessionKey));
}

void LockedKeyringTest::signOutWithThePromptDismissed()
{
    // The user signs out while the keyring is locked and dismisses its unlock prompt: the saved
    // sign-in cannot be removed now. A later run, with the keyring unlocked, must not sign them
    // back in with it. Two runs of the services over one settings file and the one keyring.
    QTemporaryDir settingsDir;
    const QString settingsFile = settingsDir.filePath(QStringLiteral("settings.ini"));
    platform::LibsecretSecretStore keyring;
    const auto forget = qScopeGuard([&] {
        if (!keyringLocked())
            await(keyring.remove(KeychainManager::service, KeychainManager::sessionKey));
    });
    {
        TestEnvironment world;
        world.env().setSettingsFile(settingsFile);
        world.env().platform.secretStore = world.env().adopt(new platform::LibsecretSecretStore());
        AppServices &services = world.services();
        auto *keychain = services.account().keychain();
        auto *manager = services.account().auth();
        signInTestUser(world);
        QVERIFY(await(keychain->loadSession()).has_value());

        QVERIFY(lockKeyring());
        await(manager->signOut());
        QVERIFY(!manager->isAuthenticated());
        SavedSignInNotice notice(keychain, services.account().session());
        QVERIFY2(waitUntil(promptShown, 15000), "signing out showed no unlock prompt");
        dismissPrompt();
        QVERIFY(waitUntil([&] { return keychain->readProblem() == KeychainManager::ReadProblem::NotRemoved; }, 15000));
        QCOMPARE(notice.text(), SavedSignInNotice::notRemovedText());
        QVERIFY(keychain->sessionRemovalPending());
        // Periodic checks neither bring the prompt back nor find a session.
        QVERIFY(!await(keychain->loadSession()).has_value());
        QVERIFY(!promptShown());
    }
    // Meanwhile the keyring was unlocked (at the desktop's next login, say): the item is there.
    QVERIFY(unlockKeyring());
    QCOMPARE(await(keyring.read(KeychainManager::service, KeychainManager::sessionKey)).status,
             platform::SecretStore::Status::Success);
    {
        TestEnvironment world;
        world.env().setSettingsFile(settingsFile);
        world.env().platform.secretStore = world.env().adopt(new platform::LibsecretSecretStore());
        // The backend would still take the signed-out session's token.
        world.backend().overrideRoute("GET", QStringLiteral("/v2/auth/validate"), {200, QByteArray(R"({"valid":true})")});
        AppServices &services = world.services();
        auto *manager = services.account().auth();
        QVERIFY(!await(manager->restoreSession()));
        QVERIFY(!manager->isAuthenticated());
        QVERIFY(!services.account().authContext()->isAuthenticated());
        QVERIFY(!services.account().keychain()->sessionRemovalPending());
        QCOMPARE(services.account().keychain()->readProblem(), KeychainManager::ReadProblem::None);
    }
    QCOMPARE(await(keyring.read(KeychainManager::service, KeychainManager::sessionKey)).status,
             platform::SecretStore::Status::NotFound);
}

void LockedKeyringTest::signInWhileTheStartCheckWaitsForTheUnlock()
{
    // Another account's sign-in is saved and the keyring is locked at start: the start check's
    // read brings the unlock prompt up. The user signs in meanwhile, then dismisses the prompt.
    // The sign-in stands (shortcut list and hot keys stay), the user is told it will not be
    // remembered (not that the old saved sign-in could not be read), and the next start, with
    // the keyring unlocked, signs nobody in as the other account: its item is gone.
    platform::LibsecretSecretStore keyring;
    const auto forget = qScopeGuard([&] {
        if (!keyringLocked())
            await(keyring.remove(KeychainManager::service, KeychainManager::sessionKey));
    });
    QTemporaryDir settingsDir;
    const QString settingsFile = settingsDir.filePath(QStringLiteral("settings.ini"));
    const QString previousEmail = QStringLiteral("previous@example.com");
    {
        TestEnvironment world;
        world.env().setSettingsFile(settingsFile);
        world.env().platform.secretStore = world.env().adopt(new platform::LibsecretSecretStore());
        AppServices &services = world.services();
        auto &accounts = world.backend().module<StandInAccounts>();
        const QString previousId = accounts.createAccount(previousEmail, kTestPassword);
        const FirebaseUser previous{previousId, previousEmail, {}, true, world.backend().issueToken(previousId), {}};
        QVERIFY(await(services.account().keychain()->storeSession(previous)));
        accounts.createAccount(kTestEmail, kTestPassword);
        QVERIFY(lockKeyring());
        QSignalSpy needed(services.account().session(), &SessionSupervisor::signInNeeded);
        SavedSignInNotice notice(services.account().keychain(), services.account().session());
        SignInNotKeptBanner notKept(services.account().keychain());

        bool checked = false;
        auto check = [](SessionSupervisor *s, bool &done) -> QCoro::Task<void> {
            co_await s->checkAtStart();
            done = true;
        };
        auto running = check(services.account().session(), checked);
        QVERIFY2(waitUntil(promptShown, 15000), "the keyring showed no unlock prompt");
        await(services.account().auth()->signIn(kTestEmail, kTestPassword));
        dismissPrompt();
        QVERIFY(waitUntil([&] { return checked; }, 15000));
        QVERIFY(services.account().auth()->isAuthenticated());
        QVERIFY(services.account().authContext()->isAuthenticated());
        QCOMPARE(services.account().authContext()->currentUserEmail(), std::optional<QString>(kTestEmail));
        QCOMPARE(needed.size(), 0);
        // The new sign-in's store asks to unlock in turn; dismissed, the user is told.
        QVERIFY2(waitUntil(promptShown, 15000), "storing the sign-in showed no unlock prompt");
        dismissPrompt();
        QVERIFY(waitUntil([&] { return services.account().keychain()->sessionNotKept(); }, 15000));
        QVERIFY(services.account().auth()->isAuthenticated());
        QVERIFY(!notKept.isHidden());
        QCOMPARE(notKept.shownDetail(), SignInNotKeptBanner::detailText());
        QVERIFY(notice.text().isEmpty());
        QVERIFY(waitUntil([] { return !promptShown(); }, 10000));
    }
    // The keyring is unlocked by the next start (at the desktop's next login, say): the other
    // account's item is still in it.
    QVERIFY(unlockKeyring());
    const auto left = await(keyring.read(KeychainManager::service, KeychainManager::sessionKey));
    QCOMPARE(left.status, platform::SecretStore::Status::Success);
    QVERIFY(left.data.contains(previousEmail.toUtf8()));
    {
        TestEnvironment world;
        world.env().setSettingsFile(settingsFile);
        world.env().platform.secretStore = world.env().adopt(new platform::LibsecretSecretStore());
        // The backend would still take the other account's token.
        world.backend().overrideRoute("GET", QStringLiteral("/v2/auth/validate"), {200, QByteArray(R"({"valid":true})")});
        AppServices &services = world.services();
        await(services.account().session()->checkAtStart());
        QVERIFY(!services.account().auth()->isAuthenticated());
        QVERIFY(!services.account().authContext()->isAuthenticated());
        QVERIFY(!services.account().keychain()->sessionRemovalPending());
    }
    QCOMPARE(await(keyring.read(KeychainManager::service, KeychainManager::sessionKey)).status,
             platform::SecretStore::Status::NotFound);
}

QTEST_MAIN(LockedKeyringTest)
#include "tst_x11_keyring_locked.moc"
