// What the user reads when a request could not go out, or was answered in a way the client does
// not follow: what happened, in one plain sentence, never a fragment of the transport's words.
#include "AccountTesting.h"
#include "StandInAccounts.h"
#include "TestEnvironment.h"

#include "account/AccountServices.h"
#include "account/FirebaseAuthManager.h"
#include "app/AppServices.h"
#include "core/Error.h"
#include "core/HttpTransport.h"
#include "history/CreatePromptHistoryRequest.h"
#include "history/PromptHistoryManager.h"

#include <QTest>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

const QString kNotSecure = Transport::description(TransportError::InsecureUrl);
const QString kNotValid = QStringLiteral("The server address is not valid, so nothing was sent.");
const QString kRedirected = QStringLiteral("The server answered with a redirect, which is not followed, so the request was not carried out.");

// The text the sign-in view shows for a failed sign-in.
QString signInFailure(AppServices &root)
{
    try {
        await(root.account().auth()->signIn(kTestEmail, kTestPassword));
    } catch (const Error &) {
    }
    return root.account().auth()->errorMessage().value_or(QStringLiteral("(no failure)"));
}

} // namespace

class FailureWordsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refusedAddressOnSignIn_data();
    void refusedAddressOnSignIn();
    void redirectedWrite_data();
    void redirectedWrite();
};

void FailureWordsTest::refusedAddressOnSignIn_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain http to another host") << "http://backend.example/vantrel-api" << kNotSecure;
    QTest::newRow("plain http to a host by address") << "http://192.0.2.10/vantrel-api" << kNotSecure;
    QTest::newRow("no host") << "https:///vantrel-api" << kNotValid;
    QTest::newRow("another scheme") << "ftp://backend.example/vantrel-api" << kNotValid;
}

// The backend's address is a setting: one the transport will not send to is told as such, before
// anything (a token, a recovery) is asked.
void FailureWordsTest::refusedAddressOnSignIn()
{
    QFETCH(QString, base);
    QFETCH(QString, text);
    TestEnvironment world;
    world.env().endpoints.backendBaseUrl = QUrl(base);
    AppServices &root = world.services();
    QCOMPARE(signInFailure(root), text);
    QVERIFY(!root.account().auth()->isAuthenticated());
    QCOMPARE(world.backend().requests().size(), 0);
}

void FailureWordsTest::redirectedWrite_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<int>("status");
    for (int status : {307, 308, 302})
        QTest::addRow("sign-in, %d", status) << "sign-in" << status;
    QTest::addRow("history record, 307") << "history record" << 307;
}

// A write answered with a redirect was not carried out where it was sent, and is not sent on.
void FailureWordsTest::redirectedWrite()
{
    QFETCH(QString, write);
    QFETCH(int, status);
    TestEnvironment world;
    AppServices &root = world.services();
    RouteOverride how{status, QByteArray(R"({"moved":true})")};
    how.headers = {{"Location", world.backend().baseUrl().toString().toUtf8() + "/v2/elsewhere"}};
    if (write == "sign-in") {
        world.backend().module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
        world.backend().overrideRoute("POST", QStringLiteral("/v2/auth/signin"), how);
        QCOMPARE(signInFailure(root), kRedirected);
        QVERIFY(!root.account().auth()->isAuthenticated());
    } else {
        signInTestUser(world);
        world.backend().overrideRoute("POST", QStringLiteral("/v2/prompt-history"), how);
        CreatePromptHistoryRequest record;
        record.shortcutId = QStringLiteral("s1");
        record.inputText = QStringLiteral("in");
        record.outputText = QStringLiteral("out");
        record.model = QStringLiteral("m");
        QString failure;
        try {
            await(root.content().history()->createRecord(record));
        } catch (const Error &e) {
            failure = e.errorDescription();
        }
        QVERIFY2(failure.endsWith(kRedirected), qPrintable(failure));
    }
    QCOMPARE(world.backend().countOf("POST", QStringLiteral("/v2/elsewhere")), 0);
}

QTEST_GUILESS_MAIN(FailureWordsTest)
#include "shortcuts/ContentServices.h"
#include "tst_failure_words.moc"
