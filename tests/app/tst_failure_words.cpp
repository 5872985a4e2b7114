// What the user reads when a request could not go out, or was answered in a way the client does
// not follow: what happened, in one plain sentence, never a fragment of the transport's words.
#include "AccountTesting.h"
#include "StandInAccounts.h"
#include "TestEnvironment.h"

#include "account/AccountServices.h"
#include "account/FirebaseAuthManager.h"
#include "account/UserManagementClient.h"
#include "app/AppServices.h"
#include "app/RunOutcomeText.h"
#include "billing/AnalyticsClient.h"
#include "billing/BillingV2Client.h"
#include "billing/BillingV3Client.h"
#include "billing/UsageEventsClient.h"
#include "billing/WalletAPI.h"
#include "core/Console.h"
#include "core/Error.h"
#include "core/HttpTransport.h"
#include "core/VersionManager.h"
#include "execution/AIClient.h"
#include "execution/GeminiAPIService.h"
#include "execution/ModelManager.h"
#include "execution/PromptExecutionError.h"
#include "execution/PromptExecutionService.h"
#include "history/CreatePromptHistoryRequest.h"
#include "history/PromptHistoryManager.h"
#include "shortcuts/ShortcutLoadFailure.h"
#include "shortcuts/ShortcutsClientV2.h"
#include "ui/account/UsageEventsView.h"

#include <QNetworkInterface>
#include <QTcpServer>
#include <QTest>

#include <functional>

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

// A plain-http address that is not loopback, with a listener behind it when this machine has
// such an address of its own: a client that sent anything there would be seen connecting.
// Without one, a host that resolves nowhere (a request would then fail with other words).
class PlainHttpElsewhere
{
public:
    PlainHttpElsewhere()
    {
        for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
            if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback() || !m_listener.listen(address))
                continue;
            QObject::connect(&m_listener, &QTcpServer::newConnection, [this] { ++m_connections; });
            m_base = QUrl(QStringLiteral("http://%1:%2/vantrel-api").arg(address.toString(), QString::number(m_listener.serverPort())));
            return;
        }
        m_base = QUrl(QStringLiteral("http://backend.example/vantrel-api"));
    }
    QUrl base() const { return m_base; }
    int connections() const { return m_connections; }

private:
    QTcpServer m_listener;
    QUrl m_base;
    int m_connections = 0;
};

QString failureOf(const std::exception_ptr &error)
{
    return error ? errorText(error) : QStringLiteral("(no failure)");
}

template<typename T>
QString failureOf(QCoro::Task<T> &&task)
{
    try {
        await(std::move(task));
    } catch (...) {
        return failureOf(std::current_exception());
    }
    return QStringLiteral("(no failure)");
}

template<typename T>
QString failureOf(const std::function<void(Completion<T>)> &call)
{
    return failureOf(awaitCompletion<T>(call));
}

// The composition over a backend address it may not send to, with a session restored as after
// a restart (its check cannot reach the backend either, so the session is kept).
AppServices &signedInAt(TestEnvironment &world, const QUrl &base)
{
    world.env().endpoints.backendBaseUrl = base;
    FirebaseUser record;
    record.userId = QStringLiteral("user-1");
    record.email = kTestEmail;
    record.idToken = QStringLiteral("stored-token");
    record.refreshToken = QStringLiteral("stored-refresh");
    adoptStoredSession(world, record);
    return world.services();
}

// One backend client as the user meets it: run against the address, it returns the text shown.
using ClientPath = std::function<QString(TestEnvironment &, const QUrl &)>;

QString signInPath(TestEnvironment &world, const QUrl &base)
{
    world.env().endpoints.backendBaseUrl = base;
    return signInFailure(world.services());
}

QString walletPath(TestEnvironment &world, const QUrl &base)
{
    return failureOf(WalletAPI::fetchWalletStatus(signedInAt(world, base).account().apiClient()));
}

QString historyPath(TestEnvironment &world, const QUrl &base)
{
    auto *history = signedInAt(world, base).content().history();
    await(history->loadHistory({}));
    return history->errorDescription().value_or(QStringLiteral("(no failure)"));
}

QString shortcutListPath(TestEnvironment &world, const QUrl &base)
{
    return failureOf(signedInAt(world, base).content().shortcutsClient()->getUserShortcuts());
}

QString accountDeletionPath(TestEnvironment &world, const QUrl &base)
{
    return failureOf(signedInAt(world, base).account().userManagement()->pseudonymizeUserAccount());
}

QString billingPath(TestEnvironment &world, const QUrl &base)
{
    return failureOf(signedInAt(world, base).content().billing()->getWalletStatus());
}

QString legacyBillingPath(TestEnvironment &world, const QUrl &base)
{
    return failureOf(signedInAt(world, base).content().legacyBilling()->getWalletStatus());
}

QString usageLogPath(TestEnvironment &world, const QUrl &base)
{
    UsageEventsClient *client = signedInAt(world, base).content().usageEvents();
    const std::function<void(Completion<UsageEventsClient::UsageEventsResponse>)> call =
        [client](Completion<UsageEventsClient::UsageEventsResponse> done) { client->getUsageEvents(20, 0, std::move(done)); };
    return failureOf(call);
}

QString actionCountersPath(TestEnvironment &world, const QUrl &base)
{
    return failureOf(signedInAt(world, base).content().analytics()->getExecutionStats());
}

QString generationPath(TestEnvironment &world, const QUrl &base)
{
    return failureOf(signedInAt(world, base).execution().aiClient()->generateAsync(QStringLiteral("hello"),
                                                                                   QStringLiteral("gemini-2.5-flash"), 100, 0.7));
}

QString runPath(TestEnvironment &world, const QUrl &base)
{
    PromptExecutionService *execution = signedInAt(world, base).execution().promptExecution();
    const std::function<void(Completion<PromptExecutionResult>)> call = [execution](Completion<PromptExecutionResult> done) {
        execution->executePrompt(QStringLiteral("hello"), QStringLiteral("gemini-2.5-flash"), QStringLiteral("shortcut-1"), 100,
                                 std::move(done));
    };
    try {
        await(awaitCompletion<PromptExecutionResult>(call));
    } catch (...) {
        return RunOutcomeText::popupFailure(RunOutcomeText::executionError(std::current_exception()),
                                            world.env().endpoints.downloadPage);
    }
    return QStringLiteral("(no failure)");
}

// The vendor's address is a setting of its own; the backend that hands out its key is the stand-in.
QString directGenerationPath(TestEnvironment &world, const QUrl &base)
{
    signInTestUser(world);
    world.env().endpoints.generativeVendorBase = base;
    GeminiAPIService *direct = world.services().execution().directGeneration();
    const std::function<void(Completion<GeminiResponse>)> call = [direct](Completion<GeminiResponse> done) {
        direct->generateContent(QStringLiteral("hello"), QStringLiteral("gemini-2.5-flash"), 100, QStringLiteral("shortcut-1"),
                                std::move(done));
    };
    return failureOf(call);
}

// Nobody reads the version check's failure but the console.
QString versionCheckPath(TestEnvironment &world, const QUrl &base)
{
    world.env().endpoints.backendBaseUrl = base;
    ConsoleCapture console;
    await(world.services().core().versionManager()->performVersionCheck());
    const QString prefix = QStringLiteral("Version check failed due to network error: ");
    for (const QString &line : console.lines())
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    return QStringLiteral("(no failure)");
}

// One read as the user meets it against the stand-in: the route it asks, and the text shown
// where the user reads its failure (the screen's own words around the transport's).
struct ReadPath {
    QString route;
    QString frame;
    std::function<QString(TestEnvironment &)> shown;
};

QString modelListShown(TestEnvironment &world)
{
    ModelManager catalogue(world.services().content().billing());
    await(catalogue.fetchModels());
    return catalogue.error().value_or(QStringLiteral("(no failure)"));
}

QString usageLogShown(TestEnvironment &world)
{
    UsageEventsClient *client = world.services().content().usageEvents();
    const std::function<void(Completion<UsageEventsClient::UsageEventsResponse>)> call =
        [client](Completion<UsageEventsClient::UsageEventsResponse> done) { client->getUsageEvents(20, 0, std::move(done)); };
    try {
        await(awaitCompletion<UsageEventsClient::UsageEventsResponse>(call));
    } catch (...) {
        return UsageEventsView::failureText(std::current_exception());
    }
    return QStringLiteral("(no failure)");
}

QString shortcutListShown(TestEnvironment &world)
{
    try {
        await(world.services().content().shortcutsClient()->getUserShortcuts());
    } catch (...) {
        return ShortcutLoadFailure::from(std::current_exception()).text;
    }
    return QStringLiteral("(no failure)");
}

QString historyListShown(TestEnvironment &world)
{
    auto *history = world.services().content().history();
    await(history->loadHistory({}));
    return history->errorDescription().value_or(QStringLiteral("(no failure)"));
}

QString directGenerationShown(TestEnvironment &world)
{
    GeminiAPIService *direct = world.services().execution().directGeneration();
    const std::function<void(Completion<GeminiResponse>)> call = [direct](Completion<GeminiResponse> done) {
        direct->generateContent(QStringLiteral("hello"), QStringLiteral("gemini-2.5-flash"), 100, QStringLiteral("shortcut-1"),
                                std::move(done));
    };
    return failureOf(call);
}

QString versionCheckShown(TestEnvironment &world)
{
    ConsoleCapture console;
    VersionManager *versions = world.services().core().versionManager();
    await(versions->performVersionCheck());
    // The redirect's body reads as a version answer that blocks this version: it must not be read.
    if (versions->isUpdateRequired())
        return QStringLiteral("(the redirect's body was read as the answer)");
    const QString prefix = QStringLiteral("Version check failed due to ");
    for (const QString &line : console.lines())
        if (line.startsWith(prefix))
            return line;
    return QStringLiteral("(no failure)");
}

QList<std::pair<const char *, ReadPath>> readPaths()
{
    return {
        {"settings' wallet", {"/v3/wallet", {}, [](TestEnvironment &w) {
             return failureOf(WalletAPI::fetchWalletStatus(w.services().account().apiClient()));
         }}},
        {"billing wallet", {"/v3/wallet", {}, [](TestEnvironment &w) { return failureOf(w.services().content().billing()->getWalletStatus()); }}},
        {"legacy billing wallet", {"/v2/billing/wallet", {}, [](TestEnvironment &w) {
             return failureOf(w.services().content().legacyBilling()->getWalletStatus());
         }}},
        {"model list", {"/v2/billing/models", "Failed to load models: ", modelListShown}},
        {"usage log", {"/v2/billing/usage-events", "Failed to load usage events: ", usageLogShown}},
        {"action counters", {"/v3/analytics/usage", {}, [](TestEnvironment &w) {
             return failureOf(w.services().content().analytics()->getExecutionStats());
         }}},
        {"history list", {"/v2/prompt-history", {}, historyListShown}},
        {"shortcut list", {"/v2/shortcuts", "Failed to load shortcuts from cloud: ", shortcutListShown}},
        {"generation key", {"/v2/api-key/gemini", {}, directGenerationShown}},
        {"version check", {"/v1/version/check", "Version check failed due to network error: ", versionCheckShown}},
    };
}

} // namespace

Q_DECLARE_METATYPE(ClientPath)
Q_DECLARE_METATYPE(ReadPath)

class FailureWordsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refusedAddressOnSignIn_data();
    void refusedAddressOnSignIn();
    void refusedAddressOnEveryClient_data();
    void refusedAddressOnEveryClient();
    void redirectedWrite_data();
    void redirectedWrite();
    void redirectedRead_data();
    void redirectedRead();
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

void FailureWordsTest::refusedAddressOnEveryClient_data()
{
    QTest::addColumn<ClientPath>("path");
    QTest::addColumn<bool>("malformed");   // else plain http to a host that is not loopback
    const QList<std::pair<const char *, ClientPath>> paths{
        {"sign-in", signInPath},
        {"wallet", walletPath},
        {"history", historyPath},
        {"shortcut list", shortcutListPath},
        {"account deletion", accountDeletionPath},
        {"billing", billingPath},
        {"legacy billing", legacyBillingPath},
        {"usage log", usageLogPath},
        {"action counters", actionCountersPath},
        {"generation", generationPath},
        {"a text action's run", runPath},
        {"direct generation", directGenerationPath},
        {"version check", versionCheckPath},
    };
    for (const auto &[name, path] : paths) {
        QTest::addRow("%s, plain http elsewhere", name) << path << false;
        QTest::addRow("%s, malformed", name) << path << true;
    }
}

// Every client goes through the one check of an address, and says the one sentence about it;
// nothing leaves.
void FailureWordsTest::refusedAddressOnEveryClient()
{
    QFETCH(ClientPath, path);
    QFETCH(bool, malformed);
    PlainHttpElsewhere elsewhere;
    TestEnvironment world;
    const QUrl base = malformed ? QUrl(QStringLiteral("https://backend.example:port/vantrel-api")) : elsewhere.base();
    const QString shown = path(world, base);
    const QString sentence = malformed ? kNotValid : kNotSecure;
    // The sentence whole, after at most the name of what failed ("Failed to load history: ").
    QVERIFY2(shown.endsWith(sentence), qPrintable(shown));
    QVERIFY2(!shown.contains(QLatin1String("Invalid URL")) && !shown.contains(QLatin1String("Invalid request URL")), qPrintable(shown));
    QCOMPARE(elsewhere.connections(), 0);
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

void FailureWordsTest::redirectedRead_data()
{
    QTest::addColumn<ReadPath>("path");
    QTest::addColumn<int>("status");
    for (const auto &[name, path] : readPaths())
        for (int status : {302, 307})
            QTest::addRow("%s, %d", name, status) << path << status;
}

// A read answered with a redirect to another host is not followed either, and says so in the
// writes' words, inside the screen's own: never the bare status, never the redirect's body read
// as the answer.
void FailureWordsTest::redirectedRead()
{
    QFETCH(ReadPath, path);
    QFETCH(int, status);
    TestEnvironment world;
    signInTestUser(world);
    RouteOverride how{status, QByteArray(R"({"status":"upgrade_required","minimum_version":"99.0.0","models":[],"success":true})")};
    how.headers = {{"Location", "https://elsewhere.example/vantrel-api" + path.route.toUtf8()}};
    world.backend().overrideRoute("GET", path.route, how);
    const QString shown = path.shown(world);
    if (path.frame.isEmpty())
        QVERIFY2(shown.endsWith(kRedirected), qPrintable(shown));
    else
        QCOMPARE(shown, path.frame + kRedirected);
    QVERIFY2(!shown.contains(QString::number(status)), qPrintable(shown));
    QVERIFY(world.backend().countOf("GET", path.route) >= 1);
}

QTEST_GUILESS_MAIN(FailureWordsTest)
#include "shortcuts/ContentServices.h"
#include "tst_failure_words.moc"
