/*
 * Tests the billing client's preflight, settlement, wallet and model calls against the test
 * backend, and how it reports each kind of failure. The preflight and walletStatus helpers drive
 * the callback form through run, which yields a result and a beforeReturn flag. The tests read
 * that flag to tell a completion that came before the call returned from one that came later. Each
 * test builds a fresh world and signs in only when it needs a user. It then checks the backend's
 * request log and a captured console for what was sent and printed.
 */
#include "AccountTesting.h"
#include "CompletionTesting.h"
#include "DebugLogging.h"
#include "StandInBilling.h"
#include "TestEnvironment.h"

#include "billing/BillingV2Client.h"
#include "core/AppError.h"
#include "core/Console.h"
#include "core/Json.h"
#include "core/TransportFailure.h"

#include <QTest>

using namespace vantrel;
using namespace std::chrono_literals;
using namespace vantrel::testing;
using V2 = BillingV2Client;

namespace {

// Asks for a preflight with sid "sid-1" on "gemini-2.5-flash", with tokens as the expected maximum
// (default 100); world is captured by reference and the token count by value.
auto preflight(TestEnvironment &world, qint64 tokens = 100)
{
    return run<V2::PreflightResponse>(
        [=, &world](Completion<V2::PreflightResponse> c) { world.content().legacyBilling()->preflightCheck("gemini-2.5-flash", tokens, "sid-1", std::move(c)); });
}

auto walletStatus(TestEnvironment &world)
{
    return run<V2::WalletStatus>([&world](Completion<V2::WalletStatus> c) { world.content().legacyBilling()->getWalletStatus(std::move(c)); });
}

// The one route that the wallet tests both override and count, so the two always name the same
// path.
const QString walletRoute = QStringLiteral("/v2/billing/wallet");
}

class BillingV2ClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signedOutPrintsAndFailsBeforeReturning();
    void preflightSettleWalletAndModels();
    void verdictSpellings_data();
    void verdictSpellings();
    void unauthorizedIsNotRecovered();
    void failuresPassUnchanged();
    void walletOptionals();
};

// With no user signed in, the failure must arrive before the call returns, and no request may
// reach the backend.
void BillingV2ClientTest::signedOutPrintsAndFailsBeforeReturning()
{
    TestEnvironment world;
    ConsoleCapture console;
    const auto out = preflight(world, 77);
    QVERIFY(out->beforeReturn);
    // value() on a failed result throws the stored error, so this proves the result is a failure
    // and not an empty success.
    QVERIFY_THROWS_EXCEPTION(AppError, out->result->value());
    QCOMPARE(errorText(out->result->error()), QStringLiteral("Authentication required"));
    // The order matters: the request is described and built first, and the authentication check
    // only fails after that, still before any network traffic.
    QCOMPARE(console.lines(), (QStringList{
                                  "BillingV2Client: Creating preflight request with sid: 'sid-1', modelId: 'gemini-2.5-flash', expectedMaxTokens: 77",
                                  "BillingV2Client: Making authenticated request to /v2/billing/preflight",
                                  "BillingV2Client: Checking authentication state...",
                                  "BillingV2Client: No Firebase user - returning authentication error",
                              }));
    QCOMPARE(world.backend().requests().size(), 0);
}

void BillingV2ClientTest::preflightSettleWalletAndModels()
{
    TestEnvironment world;
    const FirebaseUser user = signInTestUser(world);
    // Drops the sign-in traffic, so value(0) below is the preflight itself.
    world.backend().clearRequests();

    const auto checked = preflight(world, 200);
    QVERIFY(!checked->beforeReturn);
    const auto answer = checked->result->value();
    QCOMPARE(answer.status, V2::PreflightStatus::sufficientCredits);
    QCOMPARE(answer.wallet_balance, 150);
    QVERIFY(answer.request_token);
    // The body must use the wire field names, and the bearer must be the signed-in user's ID
    // token, byte for byte.
    const auto sentPreflight = world.backend().requestsTo("POST", "/v2/billing/preflight").value(0);
    QCOMPARE(sentPreflight.json(), (QJsonObject{{"sid", "sid-1"}, {"model_id", "gemini-2.5-flash"}, {"expected_max_tokens", 200}}));
    QCOMPARE(sentPreflight.bearer(), user.idToken->toUtf8());

    // Settlement has to send back the request_token that preflight returned, which ties the two
    // calls together.
    const auto settled = run<V2::SettlementResponse>([&](Completion<V2::SettlementResponse> c) {
        world.content().legacyBilling()->settleUsage("sid-1", "gemini-2.5-flash", 150, 150, "req-1", *answer.request_token, std::move(c));
    });
    // The balance falls from 150 to 147, so 3 credits were debited; the wallet read below has to
    // agree with it.
    QCOMPARE(settled->result->value(), (V2::SettlementResponse{3, 147, 3}));

    const auto wallet = await(world.content().legacyBilling()->getWalletStatus());
    QCOMPARE(wallet.wallet_balance, 147);
    QCOMPARE(wallet.topup_pack.credits, 500);
    const auto models = await(world.content().legacyBilling()->getModels());
    QCOMPARE(models.models.size(), 3);
    // Every GET under /v2/billing/ is sent with an empty body yet still declares a JSON content
    // type.
    for (const auto &r : world.backend().requestsTo("GET", "/v2/billing/")) {
        QVERIFY(r.body.isEmpty());
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
    }
}

// The two older verdict words decode; the word INSUFFICIENT_CREDITS does not decode in this client
// and must come out as a failure.
void BillingV2ClientTest::verdictSpellings_data()
{
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("RequiresTopUp") << "RequiresTopUp" << true;
    QTest::newRow("SuggestSwitchModel") << "SuggestSwitchModel" << true;
    QTest::newRow("current spelling") << "INSUFFICIENT_CREDITS" << false;
}

void BillingV2ClientTest::verdictSpellings()
{
    QFETCH(QString, verdict);
    QFETCH(bool, decodes);
    TestEnvironment world;
    signInTestUser(world);
    // Makes the test backend answer the preflight with this exact status word.
    world.backend().module<StandInBilling>().forcedLegacyVerdict = verdict;
    ConsoleCapture console;
    const auto out = preflight(world);
    QCOMPARE(out->result->isSuccess(), decodes);
    if (decodes) {
        // Mapping the decoded enum back to its wire word must give the word that was sent.
        QCOMPARE(wire::word(out->result->value().status), verdict);
    } else {
        // The decoding error itself, not a text of ours.
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, out->result->value());
        // The console line carries the decoder's field path, which shows the decode error was
        // passed on as it was.
        QVERIFY(console.contains(QStringLiteral("BillingV2Client: Request failed: Field \"PreflightResponse.status\"")));
    }
}

// A 401 is reported once and never retried: there is exactly one wallet request and no call to the
// validate route.
void BillingV2ClientTest::unauthorizedIsNotRecovered()
{
    TestEnvironment world;
    testing::DebugLogging clear; // compares whole lines, user values included
    signInTestUser(world);
    world.backend().clearRequests();
    world.backend().overrideRoute("GET", walletRoute, RouteOverride{.status = 401, .body = QByteArray(R"({"error":"unauthorized"})")});
    ConsoleCapture console;
    const auto out = walletStatus(world);
    QCOMPARE(errorText(out->result->error()), QStringLiteral("Server error: 401"));
    QCOMPARE(world.backend().countOf("GET", walletRoute), 1);
    QCOMPARE(world.backend().countOf("GET", "/v2/auth/validate"), 0);
    QVERIFY(console.contains(QStringLiteral("BillingV2Client: Request failed with status: 401")));
    // Here the error body is printed as received, in contrast with the 500 case below, where no
    // body line appears.
    QVERIFY(console.contains(QStringLiteral("BillingV2Client: Error response: {\"error\":\"unauthorized\"}")));
    // The awaitable form throws exactly what the completion got.
    try {
        await(world.content().legacyBilling()->getWalletStatus());
        QFAIL("expected an error");
    } catch (const AppError &e) {
        QCOMPARE(e.kind(), AppError::Kind::Network);
        QCOMPARE(e.errorDescription(), QStringLiteral("Server error: 401"));
    }
}

void BillingV2ClientTest::failuresPassUnchanged()
{
    TestEnvironment world;
    // A 300 ms timeout lets the 1500 ms delay below time out without making the test slow.
    world.env().intervals.requestTimeout = 300ms;
    signInTestUser(world);

    world.backend().overrideRoute("GET", walletRoute, RouteOverride{.status = 500, .body = QByteArray("\xff\xfe\xfd")});
    ConsoleCapture console;
    // The 500 status alone sets the error text; whatever the body holds, the text stays "Server
    // error: 500".
    QCOMPARE(errorText(walletStatus(world)->result->error()), QStringLiteral("Server error: 500"));
    QVERIFY(console.contains(QStringLiteral("BillingV2Client: Request failed with status: 500")));
    QVERIFY(!console.contains(QStringLiteral("Error response")));

    world.backend().overrideRoute("GET", walletRoute, RouteOverride{.status = 204});
    // A 204 counts as success, so its empty body reaches the decoder and fails there as a JSON
    // error, not as a server error.
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, walletStatus(world)->result->value());

    world.backend().overrideRoute("GET", walletRoute, RouteOverride{.delayMs = 1500});
    try {
        // The timeout comes through as the transport's own TransportFailure with TimedOut; it is
        // not wrapped in an AppError.
        walletStatus(world)->result->value();
        QFAIL("expected a transport failure");
    } catch (const TransportFailure &f) {
        QCOMPARE(f.error(), TransportError::TimedOut);
    }
}

// WalletStatus must survive a round trip through JSON, treat a missing or null cadence and cycle
// date as absent, and reject a wallet that lacks either nested object.
void BillingV2ClientTest::walletOptionals()
{
    const QJsonObject full{{"wallet_balance", 5}, {"subscription_cadence", "monthly"}, {"next_cycle_at", "soon"},
                           {"topup_pack", QJsonObject{{"credits", 1}, {"price_usd", 2}}},
                           {"subscription_options", QJsonObject{{"monthly", 3}, {"yearly", 4}}}};
    const auto wallet = V2::WalletStatus::fromJson(full);
    QCOMPARE(V2::WalletStatus::fromJson(wallet.toJson()), wallet);
    QJsonObject bare = full;
    bare.remove("subscription_cadence");
    bare.insert("next_cycle_at", QJsonValue::Null);
    const auto withoutOptionals = V2::WalletStatus::fromJson(bare);
    QVERIFY(!withoutOptionals.subscription_cadence && !withoutOptionals.next_cycle_at);
    for (const char *required : {"topup_pack", "subscription_options"}) {
        QJsonObject lacking = full;
        lacking.remove(required);
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, V2::WalletStatus::fromJson(lacking));
    }
}

QTEST_GUILESS_MAIN(BillingV2ClientTest)
#include "shortcuts/ContentServices.h"
#include "tst_billing_v2_client.moc"
