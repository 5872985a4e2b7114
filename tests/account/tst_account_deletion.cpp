/*
 * Tests pseudonymizeUserAccount against TestEnvironment's fake backend. With nobody signed in it
 * completes at once with an authentication error and sends nothing. Signed in, it sends DELETE
 * /v2/user/account with the bearer token and returns the count of updated documents. The
 * data-driven failures test maps each bad status, body shape and dropped connection to its error
 * text, and checks that the stored session and the sign-in survive.
 */
#include "AccountTesting.h"
#include "TestEnvironment.h"

#include "account/FirebaseAuthManager.h"
#include "account/KeychainManager.h"
#include "account/UserManagementClient.h"
#include "core/AppError.h"
#include "core/Console.h"
#include "core/TransportFailure.h"

#include <QTest>

using namespace vantrel;
using namespace vantrel::testing;

namespace {
QString failureOf(TestEnvironment &world)
{
    try {
        // An empty string means success, so a row that expects an error fails with a visible
        // difference.
        await(world.account().userManagement()->pseudonymizeUserAccount());
        return {};
    } catch (const Error &e) {
        return e.errorDescription();
    }
}
} // namespace

class AccountDeletionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void noUserCompletesAtOnce();
    void deletes();
    void failures_data();
    void failures();
};

void AccountDeletionTest::noUserCompletesAtOnce()
{
    TestEnvironment world;
    bool called = false;
    QString text;
    // The callback form; called is checked right after the call, which shows the result arrives
    // before it returns.
    world.account().userManagement()->pseudonymizeUserAccount([&](const UserManagementClient::Result &result) {
        called = true;
        try {
            // The failure comes as an exception pointer in the result variant and is rethrown to
            // read its description.
            std::rethrow_exception(std::get<std::exception_ptr>(result));
        } catch (const AppError &e) {
            text = e.errorDescription();
        }
    });
    QVERIFY(called);
    QCOMPARE(text, QStringLiteral("Authentication required. Please sign in to pseudonymize your account."));
    // The missing sign-in is caught before any request goes out.
    QVERIFY(world.backend().requests().isEmpty());
}

void AccountDeletionTest::deletes()
{
    TestEnvironment world;
    const FirebaseUser user = signInTestUser(world);
    ConsoleCapture console;
    const auto record = await(world.account().userManagement()->pseudonymizeUserAccount());
    QVERIFY(record.success);
    QCOMPARE(record.updatedDocuments, 3);
    const auto request = world.backend().requestsTo("DELETE", "/v2/user/account").value(0);
    QCOMPARE(request.bearer(), user.idToken->toUtf8());
    // The DELETE carries no body, so no content type is sent.
    QVERIFY(request.header("content-type").isEmpty());
    QVERIFY(console.contains(QStringLiteral("UserManagementClient: Updated 3 documents")));
    // The local session is the caller's business.
    QVERIFY(world.account().auth()->isAuthenticated());
}

void AccountDeletionTest::failures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    // %1 becomes the success flag and %2 the message; every other field is present, so only those
    // two decide a row.
    const QByteArray complete = R"({"success":%1,"message":"%2","pseudonymizedUserId":"p","pseudonymizedEmail":"e","pseudonymizedName":"n","updatedDocuments":1,"timestamp":"t"})";
    QTest::newRow("204") << 204 << QByteArray() << "Server error: 204";
    QTest::newRow("401") << 401 << QByteArray("{}") << "Server error: 401";
    // The timestamp is required: without it even a successful answer counts as malformed.
    QTest::newRow("missing timestamp") << 200 << QByteArray(R"({"success":true,"message":"m","pseudonymizedUserId":"p","pseudonymizedEmail":"e","pseudonymizedName":"n","updatedDocuments":1})")
                                       << "Invalid response format from server";
    // With a complete body, the server's message becomes the error text.
    QTest::newRow("success false") << 200 << QByteArray(complete).replace("%1", "false").replace("%2", "Deletion is blocked while a payment is pending")
                                   << "Deletion is blocked while a payment is pending";
    QTest::newRow("dropped") << -1 << QByteArray() << "The network connection was lost.";
    // A refusal is one whatever its reason looks like: the account stays, and so does the session.
    const QString refused = QStringLiteral("Account deletion failed. Please try again.");
    // With no message, a string under error is used as the reason.
    QTest::newRow("refused, reason as error") << 200 << QByteArray(R"({"success":false,"error":"Payment pending"})") << "Payment pending";
    QTest::newRow("refused, nothing else") << 200 << QByteArray(R"({"success":false})") << refused;
    // Replacing the quoted %2 makes message a number, which is not taken as a reason.
    QTest::newRow("refused, reason a number") << 200 << QByteArray(complete).replace("\"%2\"", "42").replace("%1", "false") << refused;
    QTest::newRow("refused, reason an object") << 200 << QByteArray(R"({"success":false,"message":{"text":"no"}})") << refused;
    QTest::newRow("refused, reason an array") << 200 << QByteArray(R"({"success":false,"error":["no"]})") << refused;
    QTest::newRow("refused, reason null") << 200 << QByteArray(R"({"success":false,"message":null,"timestamp":null})") << refused;
}

void AccountDeletionTest::failures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    TestEnvironment world;
    const FirebaseUser user = signInTestUser(world);
    RouteOverride how{status, body};
    if (status < 0)
        how = RouteOverride{std::nullopt, std::nullopt, 0, true};
    world.backend().overrideRoute("DELETE", QStringLiteral("/v2/user/account"), how);
    QCOMPARE(failureOf(world), text);
    if (status >= 0) // Qt itself re-sends an idempotent request once after a dropped connection
        QCOMPARE(world.backend().countOf("DELETE", "/v2/user/account"), 1);
    // The stored session is the one from sign-in, unchanged by the failure.
    QCOMPARE(await(world.account().keychain()->loadSession()), std::optional<FirebaseUser>(user));
    QVERIFY(world.account().auth()->isAuthenticated());
}

QTEST_GUILESS_MAIN(AccountDeletionTest)
#include "tst_account_deletion.moc"
