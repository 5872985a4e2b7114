#include "AccountTesting.h"
#include "MessageCapture.h"
#include "StandInAccounts.h"
#include "StandInBilling.h"
#include "TestEnvironment.h"

#include "account/APIClient.h"
#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "account/KeychainManager.h"
#include "billing/BillingV3Client.h"
#include "billing/WalletAPI.h"
#include "core/AppError.h"
#include "core/Console.h"
#include "core/Log.h"

#include <QTest>

#include <stdexcept>

using namespace vantrel;
using namespace std::chrono_literals;
using namespace vantrel::testing;
using V3 = BillingV3Client;

namespace {

// Holds what one completion delivered. calls lets a test require exactly one invocation.
// beforeReturn is true when the completion ran inside the starting call rather than later from the
// event loop.
template<typename T>
struct Delivered {
    std::optional<Result<T>> result;
    bool beforeReturn = false;
    int calls = 0;
};

// Runs a completion-form call and waits for its completion.
template<typename T>
std::shared_ptr<Delivered<T>> call(const std::function<void(Completion<T>)> &start)
{
    auto delivered = std::make_shared<Delivered<T>>();
    // Shared with the completion and set to true only after start returns, so a completion that
    // runs synchronously still sees false and marks beforeReturn.
    auto returned = std::make_shared<bool>(false);
    start([delivered, returned](Result<T> result) {
        ++delivered->calls;
        delivered->result.emplace(std::move(result));
        // Overwrites on every call, so a second completion would replace the first result; calls
        // is the only trace of it.
        delivered->beforeReturn = !*returned;
    });
    *returned = true;
    // The tests read the result without asking whether there is one.
    if (!waitUntil([&] { return delivered->result.has_value(); }, 10000))
        throw std::runtime_error("call: no completion within 10 s");
    // From here on result is known to be set, which is why tests dereference it directly.
    return delivered;
}

// Gives "success", the error's display text through errorText, or "<no completion>", so a single
// QCOMPARE checks both outcome and message.
template<typename T>
QString describe(const std::optional<Result<T>> &result)
{
    if (!result)
        return QStringLiteral("<no completion>");
    return result->isSuccess() ? QStringLiteral("success") : errorText(result->error());
}

// Rethrows the stored exception pointer to read its AppError kind. An exception of any other type
// is swallowed and gives nullopt, which then fails a comparison against a kind.
template<typename T>
std::optional<AppError::Kind> kindOf(const Result<T> &result)
{
    try {
        std::rethrow_exception(result.error());
    } catch (const AppError &e) {
        return e.kind();
    } catch (...) {
    }
    return std::nullopt;
}

std::shared_ptr<Delivered<V3::WalletStatusV3>> wallet(V3 *client)
{
    return call<V3::WalletStatusV3>([client](Completion<V3::WalletStatusV3> c) { client->getWalletStatus(std::move(c)); });
}

// Turns the keys into a set so a request body is compared for its exact key set regardless of
// order.
QSet<QString> keySet(const QJsonObject &o)
{
    const QStringList keys = o.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

struct KeyRecord {
    QString apiKey;
    // Reads apiKey as text, matching the answer of the key route.
    static KeyRecord fromJson(const QJsonObject &o) { return {JsonReader(o).string(QStringLiteral("apiKey"))}; }
};
// Reads the key under a name the answer does not have, so the decoding fails.
struct MisreadKeyRecord {
    qint64 apiKey = 0;
    // Reads the same text field as an int64; the test expects this decode to fail and checks that
    // the resulting error does not carry the key's value.
    static MisreadKeyRecord fromJson(const QJsonObject &o) { return {JsonReader(o).int64(QStringLiteral("apiKey"))}; }
};

const QString walletRoute = QStringLiteral("/v3/wallet");
}

class BillingClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void guardsAnswerBeforeReturning_data();
    void guardsAnswerBeforeReturning();
    void preflightThenSettleDebitsThePools();
    void verdictsAreSuccesses_data();
    void verdictsAreSuccesses();
    void settlementServesTheBearersWallet();
    void answersAndStatuses_data();
    void answersAndStatuses();
    void transportFailures_data();
    void transportFailures();
    void unauthorizedIsRestoredOnce_data();
    void unauthorizedIsRestoredOnce();
    void reSendCarriesTheRestoredToken();
    void missingTokenIsReported();
    void modelsAndGenericGet();
    void apiKeyNeverLeaks();
    void forceReAuthenticationReturnsAtOnce();
    void walletPathsDifferInSuccessRule();
};

// Builds eight rows: each of the four operations, once with no authentication state at all and
// once with only an e-mail written.
void BillingClientTest::guardsAnswerBeforeReturning_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("emailOnly"); // an e-mail in the authentication state, but no session user
    for (const char *op : {"preflight", "settle", "wallet", "models"}) {
        QTest::newRow(QByteArray(op) + " signed out") << op << false;
        QTest::newRow(QByteArray(op) + " e-mail only") << op << true;
    }
}

// Without a session user, every operation must fail synchronously with an authentication error and
// send nothing to the backend.
void BillingClientTest::guardsAnswerBeforeReturning()
{
    QFETCH(QString, operation);
    QFETCH(bool, emailOnly);
    TestEnvironment world;
    if (emailOnly)
        AuthStateWriter::signedIn(world, kTestEmail);
    auto *client = world.content().billing();

    std::optional<AppError::Kind> kind;
    QString text;
    bool beforeReturn = false;
    // Copies what the test needs out of the Delivered record, whatever its result type, so the
    // checks below are shared by all four operations.
    auto take = [&](const auto &delivered) {
        QCOMPARE(delivered->calls, 1);
        beforeReturn = delivered->beforeReturn;
        text = describe(delivered->result);
        kind = kindOf(*delivered->result);
    };
    if (operation == "preflight")
        take(call<V3::PreflightResponseV3>([&](auto c) { client->preflightCheck("gemini-2.5-flash", 100, "s1", c); }));
    else if (operation == "settle")
        take(call<V3::SettlementResponseV3>([&](auto c) { client->settleUsage("s1", "m", 1, 2, "r", "t", c); }));
    else if (operation == "wallet")
        take(wallet(world.content().billing()));
    else
        take(call<V3::ModelsResponse>([&](auto c) { client->getModels(c); }));

    // true means the guard answered before the call returned, without a network round trip.
    QVERIFY(beforeReturn);
    QCOMPARE(text, QStringLiteral("Authentication required"));
    QCOMPARE(kind, AppError::Kind::AuthenticationFailed);
    // Zero requests shows the guard stopped the call before the transport was used.
    QCOMPARE(world.backend().requests().size(), 0);

    // The awaitable twins take the result that is already there.
    QVERIFY_THROWS_EXCEPTION(AppError, await(client->getModels()));
    QVERIFY_THROWS_EXCEPTION(AppError, await(client->getWalletStatus()));
    // Checked again after the awaitable forms, which must also fail without sending.
    QCOMPARE(world.backend().requests().size(), 0);
}

void BillingClientTest::preflightThenSettleDebitsThePools()
{
    TestEnvironment world;
    // Signs in through the backend, which creates the wallet that is then adjusted below.
    const FirebaseUser user = signInTestUser(world);
    auto &billing = world.backend().module<StandInBilling>();
    auto &w = billing.wallet(user.userId);
    w.monthly = 3;
    w.yearly = 2;
    w.permanent = 50;
    // Sign-in traffic is dropped here so the request checks below see only billing calls.
    world.backend().clearRequests();
    auto *client = world.content().billing();

    auto preflight = call<V3::PreflightResponseV3>([&](auto c) { client->preflightCheck("gemini-2.5-flash", 200, "sid-1", c); });
    // A real round trip completes later from the event loop, unlike the guard failures above.
    QVERIFY(!preflight->beforeReturn);
    const auto answer = preflight->result->value();
    QCOMPARE(answer.status, V3::PreflightStatusV3::ok);
    // 3 monthly + 2 yearly + 50 permanent = 55.
    QCOMPARE(answer.total_credits, 55);
    QCOMPARE(answer.estimated_cost, 2);
    QVERIFY(answer.request_token && !answer.request_token->isEmpty());

    const auto sent = world.backend().requestsTo("POST", "/v3/preflight");
    QCOMPARE(sent.size(), 1);
    // Exactly these four keys, so no extra field is sent.
    QCOMPARE(keySet(sent[0].json()), (QSet<QString>{"email", "sid", "model_id", "expected_max_tokens"}));
    QCOMPARE(sent[0].json().value("email").toString(), user.email);
    QCOMPARE(sent[0].json().value("expected_max_tokens").toInteger(), 200);
    QCOMPARE(sent[0].header("content-type"), QByteArray("application/json"));
    QCOMPARE(sent[0].bearer(), user.idToken->toUtf8());
    // The billing pipeline sends neither version header; walletPathsDifferInSuccessRule checks
    // that the generic client does.
    QVERIFY(sent[0].header("x-vantrel-version").isEmpty());
    QVERIFY(sent[0].header("x-vantrel-platform").isEmpty());

    // 300 in and 400 out at multiplier 1: 7 credits, taken monthly first, then yearly, then permanent.
    auto settled = call<V3::SettlementResponseV3>(
        [&](auto c) { client->settleUsage("sid-1", "gemini-2.5-flash", 300, 400, "req-1", *answer.request_token, c); });
    const auto settlement = settled->result->value();
    QVERIFY(settlement.success);
    QCOMPARE(settlement.debited_credits, 7);
    // Traced: 3 from monthly empties it, 2 from yearly empties it, and the remaining 2 come from
    // permanent, 50 - 2 = 48, which is also 55 - 7.
    QCOMPARE(settlement.debited_from, (V3::DebitedFrom{3, 2, 2}));
    QCOMPARE(settlement.total_credits, 48);
    QCOMPARE(w.monthly, 0);
    QCOMPARE(w.yearly, 0);
    QCOMPARE(w.permanent, 48);
    const auto settleBody = world.backend().requestsTo("POST", "/v3/settle").value(0).json();
    QCOMPARE(keySet(settleBody), (QSet<QString>{"email", "sid", "model_id", "tokens_in", "tokens_out", "request_id", "request_token"}));
    // Token counts go out as JSON numbers, not strings.
    QVERIFY(settleBody.value("tokens_in").isDouble());

    // A token settles once; the refusal is a decoded answer, not an error.
    auto again = call<V3::SettlementResponseV3>(
        [&](auto c) { client->settleUsage("sid-1", "gemini-2.5-flash", 300, 400, "req-1", *answer.request_token, c); });
    // The call succeeds at the transport and decoding level; the refusal shows only in the decoded
    // success flag and error text.
    QVERIFY(again->result->isSuccess());
    QVERIFY(!again->result->value().success);
    QCOMPARE(again->result->value().error.value_or(QString()), QStringLiteral("Invalid request token"));
    // Unchanged at 48, so the refused settlement took nothing.
    QCOMPARE(w.permanent, 48);
}

void BillingClientTest::verdictsAreSuccesses_data()
{
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("status");
    QTest::newRow("OK") << "OK" << int(V3::PreflightStatusV3::ok);
    QTest::newRow("insufficient") << "INSUFFICIENT_CREDITS" << int(V3::PreflightStatusV3::insufficientCredits);
    QTest::newRow("suggest") << "SuggestSwitchModel" << int(V3::PreflightStatusV3::suggestSwitchModel);
    QTest::newRow("error") << "ERROR" << int(V3::PreflightStatusV3::error);
}

void BillingClientTest::verdictsAreSuccesses()
{
    QFETCH(QString, verdict);
    QFETCH(int, status);
    TestEnvironment world;
    signInTestUser(world);
    world.backend().module<StandInBilling>().forcedVerdict = verdict;
    auto preflight = call<V3::PreflightResponseV3>(
        [&](auto c) { world.content().billing()->preflightCheck("gemini-2.5-pro", 100, "sid", c); });
    QVERIFY2(preflight->result->isSuccess(), qPrintable(describe(preflight->result)));
    const auto answer = preflight->result->value();
    QCOMPARE(int(answer.status), status);
    QCOMPARE(answer.request_token.has_value(), verdict == "OK");
    if (verdict == "SuggestSwitchModel")
        QCOMPARE(answer.suggested_model_id.value_or(QString()), QStringLiteral("gemini-2.5-flash"));
}

void BillingClientTest::settlementServesTheBearersWallet()
{
    TestEnvironment world;
    auto &accounts = world.backend().module<StandInAccounts>();
    // Creates a second account before sign-in so its wallet exists for the cross-account checks.
    const QString otherId = accounts.createAccount(QStringLiteral("other@example.com"), kTestPassword);
    const FirebaseUser user = signInTestUser(world);
    auto &billing = world.backend().module<StandInBilling>();
    auto *client = world.content().billing();

    auto preflight = call<V3::PreflightResponseV3>([&](auto c) { client->preflightCheck("gemini-2.5-flash", 100, "s", c); });
    const QString token = *preflight->result->value().request_token;
    // The body names someone else; the bearer token decides whose credits are taken.
    AuthStateWriter::signedIn(world, QStringLiteral("other@example.com"));
    auto settled = call<V3::SettlementResponseV3>([&](auto c) { client->settleUsage("s", "gemini-2.5-flash", 100, 100, "r", token, c); });
    QVERIFY(settled->result->value().success);
    QCOMPARE(world.backend().requestsTo("POST", "/v3/settle").value(0).json().value("email").toString(),
             QStringLiteral("other@example.com"));
    // The debit lands on the bearer's monthly pool, while the other account's total is expected to
    // stay at 150, so nothing was taken from it.
    QCOMPARE(billing.wallet(user.userId).monthly, 98);
    QCOMPARE(billing.wallet(otherId).total(), 150);

    // A request token of one user does not settle for another.
    const QString foreign = world.backend().issueToken(otherId);
    // Registers a run under the other account with the token rt-foreign. Settling it with the
    // signed-in user's bearer must be refused, because the run's owner differs from the bearer.
    billing.runs[QStringLiteral("rt-foreign")] = StandInBilling::Run{otherId, "gemini-2.5-flash", "s"};
    auto stolen = call<V3::SettlementResponseV3>([&](auto c) { client->settleUsage("s", "gemini-2.5-flash", 1, 1, "r", "rt-foreign", c); });
    QVERIFY(!stolen->result->value().success);
    Q_UNUSED(foreign);
}

// Any 2xx status with a good body succeeds, every other status becomes "Server error: N", and a
// 2xx body that does not decode into a wallet gives the generic billing message.
void BillingClientTest::answersAndStatuses_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    // Carries every wallet key the decoder requires, so only status and body shape vary across
    // rows.
    const QByteArray good = R"({"monthly_pool":1,"yearly_pool":2,"permanent_pool":3,"total_credits":6,"eligibility_this_month":true,
        "active_plans":[],"subscription_options":{"monthly":9,"yearly":90},"buy_more_options":{"credits":5,"price_usd":1}})";
    const QString unable = QStringLiteral("Unable to load billing information. Please try again.");
    QTest::newRow("200") << 200 << good << "success";
    QTest::newRow("299") << 299 << good << "success";
    // 300 fails although its body is valid, so the status check comes before decoding.
    QTest::newRow("300") << 300 << good << "Server error: 300";
    QTest::newRow("403") << 403 << good << "Server error: 403";
    QTest::newRow("500") << 500 << QByteArray("oops") << "Server error: 500";
    // An empty 204 body fails in decoding, not in the status check, so it gets the decoding
    // message.
    QTest::newRow("204 empty") << 204 << QByteArray() << unable;
    QTest::newRow("not json") << 200 << QByteArray("<html>") << unable;
    QTest::newRow("array") << 200 << QByteArray("[]") << unable;
    QTest::newRow("key missing") << 200 << QByteArray(R"({"monthly_pool":1})") << unable;
}

void BillingClientTest::answersAndStatuses()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    TestEnvironment world;
    signInTestUser(world);
    world.backend().clearRequests();
    // Overrides only the wallet route, so sign-in and restoration routes keep their normal
    // behaviour.
    world.backend().overrideRoute("GET", walletRoute, RouteOverride{status, body});
    auto delivered = wallet(world.content().billing());
    QCOMPARE(describe(delivered->result), expected);
    // Both status failures and decoding failures are reported with the Network kind.
    if (expected != "success")
        QCOMPARE(kindOf(*delivered->result), AppError::Kind::Network);
    QCOMPARE(world.backend().countOf("GET", walletRoute), 1);
    // Only a 401 triggers session restoration, and none of these rows uses 401.
    QCOMPARE(world.backend().countOf("GET", "/v2/auth/validate"), 0); // no restoration
    const auto sent = world.backend().requestsTo("GET", walletRoute).value(0);
    // The wallet GET carries no body but still sends the JSON content type.
    QVERIFY(sent.body.isEmpty());
    QCOMPARE(sent.header("content-type"), QByteArray("application/json"));
}

void BillingClientTest::transportFailures_data()
{
    QTest::addColumn<QString>("arrangement");
    QTest::addColumn<QString>("expected");
    QTest::newRow("dropped") << "drop" << "No internet connection. Please check your network and try again.";
    QTest::newRow("slow") << "delay" << "Request timed out. Please try again.";
    // Port 1 on the loopback address gives a refused connection.
    QTest::newRow("refused") << "refused" << "Cannot connect to server. Please try again later.";
    // The port is not a number, so the URL cannot be used and no request is made.
    QTest::newRow("malformed base") << "invalid" << "The server address is not valid, so nothing was sent.";
    // The host is not the loopback address and the scheme is plain http, which is expected to be
    // rejected before sending.
    QTest::newRow("plain http elsewhere") << "remote" << "The server address is not secure (it must begin with https), so nothing was sent.";
}

void BillingClientTest::transportFailures()
{
    QFETCH(QString, arrangement);
    QFETCH(QString, expected);
    TestEnvironment world;
    signInTestUser(world);
    // Short for the wallet call only: a loaded machine (a sanitizer build) may take longer to sign in.
    world.env().intervals.requestTimeout = 300ms;
    world.backend().clearRequests();
    QString base = world.backend().baseUrl().toString();
    if (arrangement == "drop")
        world.backend().overrideRoute("GET", walletRoute, RouteOverride{.drop = true});
    else if (arrangement == "delay")
        world.backend().overrideRoute("GET", walletRoute, RouteOverride{.delayMs = 1500});
    else if (arrangement == "refused")
        base = QStringLiteral("http://127.0.0.1:1/vantrel-api");
    else if (arrangement == "invalid")
        base = QStringLiteral("http://127.0.0.1:port/vantrel-api");
    else
        base = QStringLiteral("http://billing.invalid/vantrel-api");
    // Made here, on a transport that carries the short time-out.
    V3 client(world.env().transport(), base, world.account().auth(), world.account().authContext(), nullptr);
    // Uses the locally made client, not world.content().billing(), so the changed base URL and
    // time-out apply.
    auto delivered = wallet(&client);
    QCOMPARE(describe(delivered->result), expected);
    QCOMPARE(kindOf(*delivered->result), AppError::Kind::Network);
}

// When a session is stored, the first 401 leads to exactly one re-send, and that re-send's outcome
// is final. Without a stored session the 401 is reported after a single request.
void BillingClientTest::unauthorizedIsRestoredOnce_data()
{
    QTest::addColumn<bool>("sessionStored");
    QTest::addColumn<QList<int>>("answers"); // statuses of the wallet route, in order
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("requests");
    // Script {401}: the first request gets 401, the re-send gets the real answer, success after 2
    // requests.
    QTest::newRow("restored, then 200") << true << QList<int>{401} << "success" << 2;
    // Script {401, 401}: both requests get 401 and no third request is made, so restoration
    // happens once.
    QTest::newRow("restored, 401 again") << true << QList<int>{401, 401} << "Server error: 401" << 2;
    QTest::newRow("restored, then 503") << true << QList<int>{401, 503} << "Server error: 503" << 2;
    QTest::newRow("not restored") << false << QList<int>{401} << "Server error: 401" << 1;
}

void BillingClientTest::unauthorizedIsRestoredOnce()
{
    QFETCH(bool, sessionStored);
    QFETCH(QList<int>, answers);
    QFETCH(QString, expected);
    QFETCH(int, requests);
    TestEnvironment world;
    signInTestUser(world);
    if (!sessionStored)
        world.account().keychain()->clearSession();
    world.backend().clearRequests();
    // Each wallet request gets the next scripted status (set as it arrives, before it is
    // answered); after the script, the real answer.
    auto script = std::make_shared<QList<int>>(answers);
    auto &backend = world.backend();
    QObject::connect(&backend, &StandInBackend::requestRecorded, &backend,
                     [&backend, script](const QByteArray &method, const QByteArray &target) {
                         if (method == "GET" && target.endsWith("/v3/wallet") && !script->isEmpty())
                             backend.overrideRoute("GET", walletRoute,
                                                   RouteOverride{script->takeFirst(), QByteArray("{}"), 0, false, 1});
                     });
    auto delivered = wallet(world.content().billing());
    QCOMPARE(describe(delivered->result), expected);
    // Two requests when the restored re-send happens, one when it does not.
    QCOMPARE(backend.countOf("GET", walletRoute), requests);
}

void BillingClientTest::reSendCarriesTheRestoredToken()
{
    TestEnvironment world;
    FirebaseUser user = signInTestUser(world);
    // The backend has moved the session on: the old token is gone, the stored session holds a new one.
    const QString fresh = world.backend().issueToken(user.userId);
    world.backend().revokeToken(*user.idToken);
    user.idToken = fresh;
    world.account().keychain()->storeSession(user);
    world.backend().clearRequests();

    auto delivered = wallet(world.content().billing());
    QCOMPARE(describe(delivered->result), QStringLiteral("success"));
    const auto sent = world.backend().requestsTo("GET", walletRoute);
    QCOMPARE(sent.size(), 2);
    // The first request still carries the revoked token; only the re-send carries the fresh one.
    QVERIFY(sent[0].bearer() != fresh.toUtf8());
    QCOMPARE(sent[1].bearer(), fresh.toUtf8());
}

// A session user without an ID token, and no stored session to restore from, gives the generic
// billing message without any request.
void BillingClientTest::missingTokenIsReported()
{
    TestEnvironment world;
    FirebaseUser user = signInTestUser(world);
    user.idToken.reset();
    adoptStoredSession(world, user);
    world.account().keychain()->clearSession();
    world.backend().clearRequests();
    auto delivered = wallet(world.content().billing());
    QCOMPARE(describe(delivered->result), QStringLiteral("Unable to load billing information. Please try again."));
    QCOMPARE(world.backend().countOf("GET", walletRoute), 0);
}

void BillingClientTest::modelsAndGenericGet()
{
    TestEnvironment world;
    signInTestUser(world);
    const auto models = await(world.content().billing()->getModels());
    QCOMPARE(models.models.size(), 3);
    QCOMPARE(models.models[2].enabled, false); // nothing is filtered
    QCOMPARE(models.models[1].multiplier_out, 8.5);

    try {
        // An unknown route answers 404, which the generic GET reports as a Network error with the
        // status in its text.
        await(world.content().billing()->makeAuthenticatedGetRequest<V3::WalletStatusV3>(QStringLiteral("/v3/no-such-thing")));
        QFAIL("expected an error");
    } catch (const AppError &e) {
        QCOMPARE(e.kind(), AppError::Kind::Network);
        QCOMPARE(e.errorDescription(), QStringLiteral("Server error: 404"));
    }
}

// The fetched API key must never reach the console or Qt's message output, not even in debug
// logging or in a decoding error's text.
void BillingClientTest::apiKeyNeverLeaks()
{
    TestEnvironment world;
    Log::setDebugLogging(true); // even where dynamic values are logged in the clear
    signInTestUser(world);
    const QString secret = world.backend().module<StandInBilling>().apiKeyFixture;
    ConsoleCapture console;
    MessageCapture messages;

    const auto key = await(world.content().billing()->makeAuthenticatedGetRequest<KeyRecord>(QStringLiteral("/v2/api-key/gemini")));
    QCOMPARE(key.apiKey, secret);

    try {
        await(world.content().billing()->makeAuthenticatedGetRequest<MisreadKeyRecord>(QStringLiteral("/v2/api-key/gemini")));
        QFAIL("expected a decoding failure");
    } catch (const Error &e) {
        QCOMPARE(e.errorDescription(), QStringLiteral("Unable to load billing information. Please try again."));
        QVERIFY(!QString::fromUtf8(e.what()).contains(secret));
    }
    // Turned off before the captures are read so the global logging setting does not carry over to
    // later tests.
    Log::setDebugLogging(false);
    for (const QString &line : console.lines() + messages.lines())
        QVERIFY2(!line.contains(secret), qPrintable(QStringLiteral("leaked in: ") + line.left(40)));
}

// forceReAuthentication returns while the user is still signed in; the sign-out completes later
// from the event loop.
void BillingClientTest::forceReAuthenticationReturnsAtOnce()
{
    TestEnvironment world;
    signInTestUser(world);
    world.content().billing()->forceReAuthentication();
    QVERIFY(world.account().auth()->currentUser());
    QVERIFY(waitUntil([&] { return !world.account().auth()->currentUser(); }));
    QVERIFY(!world.account().authContext()->isAuthenticated());
}

void BillingClientTest::walletPathsDifferInSuccessRule()
{
    TestEnvironment world;
    const FirebaseUser user = signInTestUser(world);
    world.backend().module<StandInBilling>().wallet(user.userId).permanent = 7;
    ConsoleCapture console;

    const auto viaApi = await(WalletAPI::fetchWalletStatus(world.account().apiClient()));
    // Only permanent was set to 7, so the other pools of a fresh wallet sum to 100, giving 107.
    QCOMPARE(viaApi.total_credits, 107);
    // Keeps only lines with the WalletAPI tag, so logging from other components does not change
    // the counts.
    const auto ownLines = [&console] { return console.lines().filter(QStringLiteral("[WalletAPI] ")); };
    QCOMPARE(ownLines().size(), 3);
    QCOMPARE(ownLines()[0], QStringLiteral("🔍 [WalletAPI] Starting fetchWalletStatus"));
    QCOMPARE(ownLines()[1], QStringLiteral("🔍 [WalletAPI] Calling APIClient.get with path: /v3/wallet"));
    QVERIFY(ownLines()[2].startsWith(QStringLiteral("✅ [WalletAPI] Success! Got status: WalletStatusV3(")));
    // The generic client sends the version headers; the billing pipeline does not.
    QVERIFY(!world.backend().requestsTo("GET", walletRoute).constLast().header("x-vantrel-version").isEmpty());

    // 201: the billing path takes any 2xx, the settings path only 200.
    world.backend().overrideRoute("GET", walletRoute, RouteOverride{.status = 201, .body = Json::serialize(viaApi.toJson())});
    // The billing client accepts 201 and decodes the same wallet.
    QCOMPARE(await(world.content().billing()->getWalletStatus()), viaApi);
    console.clear();
    // The same 201 answer makes WalletAPI throw, because it accepts only 200.
    QVERIFY_THROWS_EXCEPTION(APIError, await(WalletAPI::fetchWalletStatus(world.account().apiClient())));
    // Still three tagged lines after the clear: start, call, and now a failure line in place of
    // success.
    QCOMPARE(ownLines().size(), 3);
    QVERIFY(ownLines()[2].startsWith(QStringLiteral("❌ [WalletAPI] Failed with error: ")));
}

QTEST_GUILESS_MAIN(BillingClientTest)
#include "tst_billing_client.moc"
