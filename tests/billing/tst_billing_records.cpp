/*
 * Checks the JSON decoding and encoding of billing and analytics records directly, with no client
 * or network. Each case starts from a known-good answer text and edits one fragment with
 * replaced(), so each row differs from a valid body in one place. Rows marked as not decoding must
 * throw JsonDecodeError from fromJson; the others must decode to the expected values. Round-trip
 * checks require fromJson(toJson(x)) to equal x.
 */
#include "billing/AnalyticsClient.h"
#include "billing/BillingV3Client.h"
#include "core/Json.h"

#include <QTest>

using namespace vantrel;
using V3 = BillingV3Client;

namespace {
QJsonObject parse(const QByteArray &text)
{
    return Json::parseObject(text);
}

// The pools give 10 + 0 + 5 = 15, the total_credits the shape tests expect.
const QByteArray preflightOk = R"({"status":"OK","request_token":"rt-1","monthly_pool":10,"yearly_pool":0,
    "permanent_pool":5,"total_credits":15,"estimated_cost":2,"eligibility_this_month":true})";
// The pools give 10 + 20 + 5 = 35, and the single active plan lets the plan rows remove or corrupt
// it.
const QByteArray walletOk = R"({"monthly_pool":10,"yearly_pool":20,"permanent_pool":5,"total_credits":35,
    "eligibility_this_month":false,"active_plans":[{"type":"monthly","status":"active","term_end":"2027-01-31T00:00:00.000Z","subscription_pool":10}],
    "subscription_options":{"monthly":10,"yearly":99.5},"buy_more_options":{"credits":500,"price_usd":4.99}})";
// The debit of 3 comes all from monthly, leaving 7 + 0 + 5 = 12.
const QByteArray settlementOk = R"({"success":true,"debited_credits":3,"monthly_pool":7,"yearly_pool":0,"permanent_pool":5,
    "total_credits":12,"debited_from":{"monthly":3,"yearly":0,"permanent":0}})";
// Holds one shortcut and one day of consumption, so the edited rows can empty or corrupt each
// list.
const QByteArray analyticsOk = R"({"totalCreditsUsed":4,"totalTokensIn":10,"totalTokensOut":20,
    "shortcuts":[{"sid":"s1","name":"Fix","totalUsage":2}],"dailyConsumption":[{"date":"2026-12-14","credits":4,"tokensIn":10,"tokensOut":20}],
    "shortcutsExecutedToday":2,"totalShortcutsExecuted":9})";

QSet<QString> keySet(const QJsonObject &o)
{
    const QStringList keys = o.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

// QByteArray::replace changes every occurrence, so each fragment is chosen to occur once. The
// Q_ASSERT only catches a fragment that has gone missing in debug builds; otherwise the body would
// come back unchanged.
QByteArray replaced(QByteArray text, const QByteArray &from, const QByteArray &to)
{
    Q_ASSERT(text.contains(from));
    return text.replace(from, to);
}
}

class BillingRecordsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void preflightVerdicts_data();
    void preflightVerdicts();
    void preflightAnswerShapes_data();
    void preflightAnswerShapes();
    void requestBodiesHaveExactlyTheirKeys();
    void settlementAnswers_data();
    void settlementAnswers();
    void walletAnswers_data();
    void walletAnswers();
    void modelList_data();
    void modelList();
    void recordsRoundTrip();
    void analyticsAnswers_data();
    void analyticsAnswers();
};

// Only the four exact spellings are accepted. Case, surrounding spaces and other words all fail,
// with -1 marking the rows that must throw.
void BillingRecordsTest::preflightVerdicts_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("status"); // -1: no verdict
    QTest::newRow("OK") << "OK" << int(V3::PreflightStatusV3::ok);
    QTest::newRow("insufficient") << "INSUFFICIENT_CREDITS" << int(V3::PreflightStatusV3::insufficientCredits);
    QTest::newRow("suggest") << "SuggestSwitchModel" << int(V3::PreflightStatusV3::suggestSwitchModel);
    QTest::newRow("error") << "ERROR" << int(V3::PreflightStatusV3::error);
    QTest::newRow("lower case") << "ok" << -1;
    QTest::newRow("padded") << " OK" << -1;
    QTest::newRow("legacy spelling") << "RequiresTopUp" << -1;
}

void BillingRecordsTest::preflightVerdicts()
{
    QFETCH(QString, raw);
    QFETCH(int, status);
    // Replaces the quoted OK, the status value in preflightOk, with the row's word.
    const QByteArray body = replaced(preflightOk, "\"OK\"", "\"" + raw.toUtf8() + "\"");
    if (status < 0) {
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, V3::PreflightResponseV3::fromJson(parse(body)));
        return;
    }
    const auto answer = V3::PreflightResponseV3::fromJson(parse(body));
    QCOMPARE(int(answer.status), status);
    // Encoding the decoded status must give back the exact wire word.
    QCOMPARE(wire::word(answer.status), raw);
}

// request_token may be missing or null. The integer fields reject 2.5 and 1e300,
// eligibility_this_month is required, a pool sent as text fails, and unknown keys are ignored.
void BillingRecordsTest::preflightAnswerShapes_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<QString>("token");
    QTest::newRow("complete") << preflightOk << true << "rt-1";
    // Removing the key with its trailing comma keeps the JSON valid.
    QTest::newRow("token missing") << replaced(preflightOk, R"("request_token":"rt-1",)", "") << true << "";
    QTest::newRow("token null") << replaced(preflightOk, R"("rt-1")", "null") << true << "";
    QTest::newRow("fractional cost") << replaced(preflightOk, R"("estimated_cost":2)", R"("estimated_cost":2.5)") << false << "";
    QTest::newRow("cost beyond int64") << replaced(preflightOk, R"("estimated_cost":2)", R"("estimated_cost":1e300)") << false << "";
    // Removes the field together with the comma in front of it, since it is the last key.
    QTest::newRow("no eligibility") << replaced(preflightOk, R"(,"eligibility_this_month":true)", "") << false << "";
    QTest::newRow("pool as text") << replaced(preflightOk, R"("monthly_pool":10)", R"("monthly_pool":"10")") << false << "";
    QTest::newRow("unknown keys") << replaced(preflightOk, R"("status")", R"("extra":[1],"status")") << true << "rt-1";
}

void BillingRecordsTest::preflightAnswerShapes()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, decodes);
    QFETCH(QString, token);
    if (!decodes) {
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, V3::PreflightResponseV3::fromJson(parse(body)));
        return;
    }
    const auto answer = V3::PreflightResponseV3::fromJson(parse(body));
    QCOMPARE(answer.request_token.value_or(QString()), token);
    QCOMPARE(answer.total_credits, 15);
}

// Request bodies must hold exactly their fields. An empty e-mail is still sent as a key, and a
// preflight request survives a round trip.
void BillingRecordsTest::requestBodiesHaveExactlyTheirKeys()
{
    const V3::PreflightRequestV3 preflight{"", "sid-1", "gemini-2.5-flash", 2048};
    const QJsonObject p = preflight.toJson();
    QCOMPARE(keySet(p),
             (QSet<QString>{"email", "sid", "model_id", "expected_max_tokens"}));
    QVERIFY(p.value("expected_max_tokens").isDouble());
    QCOMPARE(p.value("email").toString(), QString());
    QCOMPARE(V3::PreflightRequestV3::fromJson(p), preflight);

    const V3::SettlementRequestV3 settle{"a@b.c", "sid-1", "m", 12, 34, "req", "tok"};
    const QJsonObject s = settle.toJson();
    QCOMPARE(keySet(s),
             (QSet<QString>{"email", "sid", "model_id", "tokens_in", "tokens_out", "request_id", "request_token"}));
    QCOMPARE(s.value("tokens_in").toInteger(), 12);
    QCOMPARE(s.value("tokens_out").toInteger(), 34);
}

// A refused settlement may carry error text. debited_from is required with all three parts, and
// success must be a JSON boolean, not 1.
void BillingRecordsTest::settlementAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("complete") << settlementOk << true;
    // settlementOk holds a single true, so the inner replace flips only success; the outer one
    // then puts an error key in front of it.
    QTest::newRow("refused with text") << replaced(replaced(settlementOk, "true", "false"), R"("success")", R"("error":"Invalid request token","success")") << true;
    QTest::newRow("no debited_from") << replaced(settlementOk, R"(,"debited_from":{"monthly":3,"yearly":0,"permanent":0})", "") << false;
    QTest::newRow("debit split incomplete") << replaced(settlementOk, R"(,"permanent":0)", "") << false;
    QTest::newRow("success as number") << replaced(settlementOk, "true", "1") << false;
}

void BillingRecordsTest::settlementAnswers()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, decodes);
    if (!decodes) {
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, V3::SettlementResponseV3::fromJson(parse(body)));
        return;
    }
    const auto answer = V3::SettlementResponseV3::fromJson(parse(body));
    // Every decodable row keeps the monthly debit of 3 from settlementOk.
    QCOMPARE(answer.debited_from.monthly, 3);
    if (!answer.success)
        QCOMPARE(answer.error.value_or(QString()), QStringLiteral("Invalid request token"));
    else
        QVERIFY(!answer.error);
}

// An empty plan list decodes. A missing buy_more_options, a fractional total, a null inside one
// plan, or a price sent as text makes the whole wallet fail.
void BillingRecordsTest::walletAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("complete") << walletOk << true;
    QTest::newRow("no plans") << replaced(walletOk, R"([{"type":"monthly","status":"active","term_end":"2027-01-31T00:00:00.000Z","subscription_pool":10}])", "[]") << true;
    QTest::newRow("no buy_more_options") << replaced(walletOk, R"(,"buy_more_options":{"credits":500,"price_usd":4.99})", "") << false;
    QTest::newRow("fractional total") << replaced(walletOk, R"("total_credits":35)", R"("total_credits":10.5)") << false;
    // A single bad plan makes the whole wallet fail to decode; the plan is not skipped.
    QTest::newRow("one bad plan") << replaced(walletOk, R"("subscription_pool":10)", R"("subscription_pool":null)") << false;
    QTest::newRow("price as text") << replaced(walletOk, R"("price_usd":4.99)", R"("price_usd":"4.99")") << false;
}

void BillingRecordsTest::walletAnswers()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, decodes);
    if (!decodes) {
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, V3::WalletStatusV3::fromJson(parse(body)));
        return;
    }
    const auto wallet = V3::WalletStatusV3::fromJson(parse(body));
    QCOMPARE(wallet.total_credits, 35);
    QCOMPARE(wallet.subscription_options.monthly, 10.0); // an integer figure becomes a double
    QCOMPARE(wallet.buy_more_options.price_usd, 4.99);
    // The rows hold one plan or none, so at most one can decode.
    QVERIFY(wallet.active_plans.size() <= 1);
    if (!wallet.active_plans.isEmpty())
        QCOMPARE(wallet.active_plans[0].term_end, QStringLiteral("2027-01-31T00:00:00.000Z"));
}

// A disabled model without pricing_notes is kept. A list where any model lacks enabled, or a
// models value that is not an array, fails as a whole, with -1 marking those rows.
void BillingRecordsTest::modelList_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("count"); // -1: fails
    // multiplier_in is the integer 1 and multiplier_out the fraction 2.5, so both number forms are
    // exercised.
    const QByteArray m = R"({"id":"m1","display_name":"M","multiplier_in":1,"multiplier_out":2.5,"max_tokens_per_request":8192,"enabled":false})";
    QTest::newRow("empty") << QByteArray(R"({"models":[]})") << 0;
    QTest::newRow("disabled kept, no notes") << QByteArray(R"({"models":[)" + m + "]}") << 1;
    // m holds a single closing brace, so the replace appends pricing_notes as null at its end.
    QTest::newRow("null notes") << QByteArray(R"({"models":[)" + replaced(m, "}", R"(,"pricing_notes":null})") + "]}") << 1;
    QTest::newRow("one without enabled") << QByteArray(R"({"models":[)" + m + "," + replaced(m, R"(,"enabled":false)", "") + "]}") << -1;
    QTest::newRow("not an array") << QByteArray(R"({"models":{}})") << -1;
}

void BillingRecordsTest::modelList()
{
    QFETCH(QByteArray, body);
    QFETCH(int, count);
    if (count < 0) {
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, V3::ModelsResponse::fromJson(parse(body)));
        return;
    }
    const auto list = V3::ModelsResponse::fromJson(parse(body));
    QCOMPARE(list.models.size(), count);
    if (count) {
        QCOMPARE(list.models[0].enabled, false);
        // Both an absent and a null pricing_notes decode as an empty optional.
        QVERIFY(!list.models[0].pricing_notes);
        QCOMPARE(list.models[0].multiplier_out, 2.5);
    }
}

void BillingRecordsTest::recordsRoundTrip()
{
    const auto preflight = V3::PreflightResponseV3::fromJson(parse(preflightOk));
    QCOMPARE(V3::PreflightResponseV3::fromJson(preflight.toJson()), preflight);
    QVERIFY(!preflight.toJson().contains("suggested_model_id")); // empty optionals are left out
    const auto settlement = V3::SettlementResponseV3::fromJson(parse(settlementOk));
    QCOMPARE(V3::SettlementResponseV3::fromJson(settlement.toJson()), settlement);
    const auto wallet = V3::WalletStatusV3::fromJson(parse(walletOk));
    QCOMPARE(V3::WalletStatusV3::fromJson(wallet.toJson()), wallet);
    // describe starts with the type name and lists fields in the form field: value.
    QVERIFY(wallet.describe().startsWith("WalletStatusV3(monthly_pool: 10"));
    // The backend's texts are shown as sent, also when they look like placeholders.
    V3::WalletStatusV3 odd = wallet;
    // The plan fields are type, status, term_end and subscription_pool, in the order describe
    // prints them.
    odd.active_plans = {{"%4", "%1", "%7", 3}};
    QVERIFY2(odd.describe().contains(R"(active_plans: [ActivePlan(type: "%4", status: "%1", term_end: "%7", subscription_pool: 3)])"),
             qPrintable(odd.describe()));

    // A figure JSON cannot carry is an encoding failure, not a silent null.
    V3::ModelInfo model{"m", "M", std::nan(""), 1, 1, true, std::nullopt};
    QVERIFY_THROWS_EXCEPTION(JsonEncodeError, model.toJson());
}

// Empty lists decode, but dailyConsumption is required, totalUsage must be an integer, and 1e19
// fails because it lies beyond even a signed 64-bit integer's limit of about 9.22e18.
void BillingRecordsTest::analyticsAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("complete") << analyticsOk << true;
    // Empties both lists in turn so only the counters remain to be checked.
    QTest::newRow("empty lists") << replaced(replaced(analyticsOk, R"([{"sid":"s1","name":"Fix","totalUsage":2}])", "[]"),
                                             R"([{"date":"2026-12-14","credits":4,"tokensIn":10,"tokensOut":20}])", "[]") << true;
    QTest::newRow("no dailyConsumption") << replaced(analyticsOk, R"("dailyConsumption":[{"date":"2026-12-14","credits":4,"tokensIn":10,"tokensOut":20}],)", "") << false;
    QTest::newRow("bad shortcut usage") << replaced(analyticsOk, R"("totalUsage":2)", R"("totalUsage":2.5)") << false;
    QTest::newRow("counter out of range") << replaced(analyticsOk, R"("totalShortcutsExecuted":9)", R"("totalShortcutsExecuted":1e19)") << false;
}

void BillingRecordsTest::analyticsAnswers()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, decodes);
    using R = AnalyticsClient::UsageAnalyticsResponse;
    if (!decodes) {
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, R::fromJson(parse(body)));
        return;
    }
    const R answer = R::fromJson(parse(body));
    QCOMPARE(answer.shortcutsExecutedToday, 2);
    QCOMPARE(answer.totalShortcutsExecuted, 9);
    // The decoded answer must survive an encode and decode unchanged.
    QCOMPARE(R::fromJson(answer.toJson()), answer);

    // The two counters, today's and the overall total, must also round-trip when encoded on their
    // own.
    const AnalyticsClient::ExecutionStats stats{2, 9};
    QCOMPARE(AnalyticsClient::ExecutionStats::fromJson(stats.toJson()), stats);
}

QTEST_GUILESS_MAIN(BillingRecordsTest)
#include "tst_billing_records.moc"
