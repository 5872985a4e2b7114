// The keychain on a desktop without a Secret Service: libsecret is pointed at a bus name that
// nothing owns and nothing can start. Reading finds nothing to read, sign-in works, and the user
// is told that the sign-in will not be remembered.
#include "AccountTesting.h"
#include "StandInAccounts.h"
#include "TestEnvironment.h"

#include "account/AccountServices.h"
#include "account/FirebaseAuthManager.h"
#include "account/KeychainManager.h"
#include "app/AppServices.h"
#include "platform/LibsecretSecretStore.h"
#include "ui/account/EmailPasswordAuthView.h"
#include "ui/account/SavedSignInNotice.h"
#include "ui/account/SignInNotKeptBanner.h"

#include <QTest>

using namespace vantrel;
using namespace vantrel::testing;

class NoKeyringTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void storeAnswersUnavailable();
    void signInWorksAndIsNotRemembered();
};

void NoKeyringTest::initTestCase()
{
    // Read by libsecret when it first looks for the service, which no call has done yet.
    qputenv("SECRET_SERVICE_BUS_NAME", "org.freedesktop.secrets.vantrel-test-nobody");
}

void NoKeyringTest::storeAnswersUnavailable()
{
    using Status = platform::SecretStore::Status;
    platform::LibsecretSecretStore store;
    const QString service = QStringLiteral("com.vantrel.test");
    QCOMPARE(await(store.write(service, QStringLiteral("k"), "v")).status, Status::Unavailable);
    QCOMPARE(await(store.read(service, QStringLiteral("k"))).status, Status::Unavailable);
    QCOMPARE(await(store.remove(service, QStringLiteral("k"))).status, Status::Unavailable);
}

void NoKeyringTest::signInWorksAndIsNotRemembered()
{
    TestEnvironment world;
    world.env().platform.secretStore = world.env().adopt(new platform::LibsecretSecretStore());
    AppServices &services = world.services();
    auto *keychain = services.account().keychain();
    auto *manager = services.account().auth();
    EmailPasswordAuthView signInView({manager, world.env().endpoints.loginPage, std::chrono::milliseconds(3000), keychain});
    SignInNotKeptBanner notKept(keychain);

    // Start-up: nothing can be read; the user is signed out and told why nothing is remembered.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Failed to read session")));
    QCOMPARE(await(manager->restoreSession()), false);
    QVERIFY(!manager->isAuthenticated());
    QCOMPARE(keychain->readProblem(), KeychainManager::ReadProblem::NoKeychain);
    QCOMPARE(signInView.savedSignInNotice()->text(), SavedSignInNotice::noKeychainText());

    // Sign-in works; the sign-in lasts for this run and the user is told so.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Failed to store session")));
    signInTestUser(world);
    QVERIFY(manager->isAuthenticated());
    QVERIFY(waitUntil([&] { return keychain->sessionNotKept(); }));
    QVERIFY(!notKept.isHidden());
    QVERIFY(manager->isAuthenticated());
}

QTEST_MAIN(NoKeyringTest)
#include "tst_keyring_unavailable.moc"
