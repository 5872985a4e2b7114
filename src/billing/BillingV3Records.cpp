/*
 * Converts each billing record to and from JSON. Readers go through a JsonReader named after the
 * record, so decode errors say which record and key failed. Writers build the object from the
 * members and add optional strings only when they are present. Doubles pass through Json::finite
 * with their key on the way out. The settlement answer is read in two modes: its success envelope
 * is read first and decides whether the figures must be present or are kept only when readable.
 */
#include "billing/BillingV3Records.h"

#include "core/Json.h"
#include "core/SuccessEnvelope.h"

#include <QJsonArray>
#include <QLocale>

namespace vantrel::billingv3 {

namespace {
// An empty optional leaves the key out entirely rather than writing null.
void putOptional(QJsonObject &o, const char *key, const std::optional<QString> &value)
{
    if (value)
        o.insert(QLatin1String(key), *value);
}
}

PreflightRequestV3 PreflightRequestV3::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("PreflightRequestV3"));
    // Braced initialisation follows the member order email, sid, model_id, expected_max_tokens,
    // and all four keys are required.
    return {r.string(QStringLiteral("email")), r.string(QStringLiteral("sid")), r.string(QStringLiteral("model_id")),
            r.int64(QStringLiteral("expected_max_tokens"))};
}

QJsonObject PreflightRequestV3::toJson() const
{
    return {{"email", email}, {"sid", sid}, {"model_id", model_id}, {"expected_max_tokens", expected_max_tokens}};
}

PreflightResponseV3 PreflightResponseV3::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("PreflightResponseV3"));
    PreflightResponseV3 out;
    // The status is read as text first and mapped through the enum's wire table. A word outside
    // the table is reported together with the four accepted words.
    const auto status = wire::parse<PreflightStatusV3>(r.string(QStringLiteral("status")));
    if (!status)
        r.fail(QStringLiteral("status"), QStringLiteral("one of \"OK\", \"INSUFFICIENT_CREDITS\", \"SuggestSwitchModel\", \"ERROR\""));
    out.status = *status;
    // request_token and the two texts below may be absent; the five credit figures and the
    // eligibility flag are required.
    out.request_token = r.optString(QStringLiteral("request_token"));
    out.monthly_pool = r.int64(QStringLiteral("monthly_pool"));
    out.yearly_pool = r.int64(QStringLiteral("yearly_pool"));
    out.permanent_pool = r.int64(QStringLiteral("permanent_pool"));
    out.total_credits = r.int64(QStringLiteral("total_credits"));
    out.estimated_cost = r.int64(QStringLiteral("estimated_cost"));
    out.suggested_model_id = r.optString(QStringLiteral("suggested_model_id"));
    out.estimated_notice = r.optString(QStringLiteral("estimated_notice"));
    out.eligibility_this_month = r.boolean(QStringLiteral("eligibility_this_month"));
    return out;
}

QJsonObject PreflightResponseV3::toJson() const
{
    // wire::word writes the status back in the same spelling the reader accepts.
    QJsonObject o{{"status", wire::word(status)},
                  {"monthly_pool", monthly_pool},
                  {"yearly_pool", yearly_pool},
                  {"permanent_pool", permanent_pool},
                  {"total_credits", total_credits},
                  {"estimated_cost", estimated_cost},
                  {"eligibility_this_month", eligibility_this_month}};
    putOptional(o, "request_token", request_token);
    putOptional(o, "suggested_model_id", suggested_model_id);
    putOptional(o, "estimated_notice", estimated_notice);
    return o;
}

QJsonObject SettlementRequestV3::toJson() const
{
    return {{"email", email},       {"sid", sid},           {"model_id", model_id},          {"tokens_in", tokens_in},
            {"tokens_out", tokens_out}, {"request_id", request_id}, {"request_token", request_token}};
}

DebitedFrom DebitedFrom::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("DebitedFrom"));
    return {r.int64(QStringLiteral("monthly")), r.int64(QStringLiteral("yearly")), r.int64(QStringLiteral("permanent"))};
}

QJsonObject DebitedFrom::toJson() const
{
    return {{"monthly", monthly}, {"yearly", yearly}, {"permanent", permanent}};
}

// For example, {"success": false, "error": "..."} with no figures decodes to a refusal whose
// figures are all zero. {"success": true} without debited_from throws, and the client's caller
// then sees an unreadable answer.
SettlementResponseV3 SettlementResponseV3::fromJson(const QJsonObject &object)
{
    const QString record = QStringLiteral("SettlementResponseV3");
    const SuccessEnvelope stated = SuccessEnvelope::require(object, record);
    const JsonReader r(object, record);
    SettlementResponseV3 out;
    // Writes straight into out, so a throw part-way leaves out with some figures filled and the
    // rest at zero.
    const auto readFigures = [&r, &out] {
        out.debited_credits = r.int64(QStringLiteral("debited_credits"));
        out.monthly_pool = r.int64(QStringLiteral("monthly_pool"));
        out.yearly_pool = r.int64(QStringLiteral("yearly_pool"));
        out.permanent_pool = r.int64(QStringLiteral("permanent_pool"));
        out.total_credits = r.int64(QStringLiteral("total_credits"));
        out.debited_from = DebitedFrom::fromJson(r.obj(QStringLiteral("debited_from")));
    };
    out.success = stated.success;
    out.error = stated.error;
    if (out.success) {
        // A debit is only as good as its figures.
        readFigures();
        return out;
    }
    // A refusal debited nothing, whatever else came with it: its figures are kept when they
    // can be read, and its reason when it is text.
    try {
        readFigures();
    } catch (const JsonDecodeError &) {
        // A fresh record is returned instead of out. Figures read before the failing key are
        // dropped, and the refusal carries zeros, success false and only the stated error.
        SettlementResponseV3 refusal;
        refusal.error = stated.error;
        return refusal;
    }
    // Every figure was readable, so the refusal keeps them with success still false.
    return out;
}

QJsonObject SettlementResponseV3::toJson() const
{
    // success and all the figures are always written; error is written only when present.
    QJsonObject o{{"success", success},
                  {"debited_credits", debited_credits},
                  {"monthly_pool", monthly_pool},
                  {"yearly_pool", yearly_pool},
                  {"permanent_pool", permanent_pool},
                  {"total_credits", total_credits},
                  {"debited_from", debited_from.toJson()}};
    putOptional(o, "error", error);
    return o;
}

ActivePlan ActivePlan::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("ActivePlan"));
    // Member order is type, status, term_end, subscription_pool, and term_end is read as plain
    // text.
    return {r.string(QStringLiteral("type")), r.string(QStringLiteral("status")), r.string(QStringLiteral("term_end")),
            r.int64(QStringLiteral("subscription_pool"))};
}

QJsonObject ActivePlan::toJson() const
{
    return {{"type", type}, {"status", status}, {"term_end", term_end}, {"subscription_pool", subscription_pool}};
}

SubscriptionOptions SubscriptionOptions::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("SubscriptionOptions"));
    // Both values are read as doubles through r.number.
    return {r.number(QStringLiteral("monthly")), r.number(QStringLiteral("yearly"))};
}

QJsonObject SubscriptionOptions::toJson() const
{
    return {{"monthly", Json::finite(monthly, QStringLiteral("monthly"))},
            {"yearly", Json::finite(yearly, QStringLiteral("yearly"))}};
}

BuyMoreOptions BuyMoreOptions::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("BuyMoreOptions"));
    // credits is read as an integer and price_usd as a double.
    return {r.int64(QStringLiteral("credits")), r.number(QStringLiteral("price_usd"))};
}

QJsonObject BuyMoreOptions::toJson() const
{
    return {{"credits", credits}, {"price_usd", Json::finite(price_usd, QStringLiteral("price_usd"))}};
}

WalletStatusV3 WalletStatusV3::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("WalletStatusV3"));
    WalletStatusV3 out;
    out.monthly_pool = r.int64(QStringLiteral("monthly_pool"));
    out.yearly_pool = r.int64(QStringLiteral("yearly_pool"));
    out.permanent_pool = r.int64(QStringLiteral("permanent_pool"));
    out.total_credits = r.int64(QStringLiteral("total_credits"));
    out.eligibility_this_month = r.boolean(QStringLiteral("eligibility_this_month"));
    // Each array element is decoded with ActivePlan::fromJson; the two nested objects below are
    // read with r.obj and decoded by their own readers.
    out.active_plans = r.list<ActivePlan>(QStringLiteral("active_plans"), &ActivePlan::fromJson);
    out.subscription_options = SubscriptionOptions::fromJson(r.obj(QStringLiteral("subscription_options")));
    out.buy_more_options = BuyMoreOptions::fromJson(r.obj(QStringLiteral("buy_more_options")));
    return out;
}

QJsonObject WalletStatusV3::toJson() const
{
    QJsonArray plans;
    for (const auto &p : active_plans)
        plans.append(p.toJson());
    return {{"monthly_pool", monthly_pool},
            {"yearly_pool", yearly_pool},
            {"permanent_pool", permanent_pool},
            {"total_credits", total_credits},
            {"eligibility_this_month", eligibility_this_month},
            {"active_plans", plans},
            {"subscription_options", subscription_options.toJson()},
            {"buy_more_options", buy_more_options.toJson()}};
}

QString WalletStatusV3::describe() const
{
    // Backend texts go in last and in one pass each, so a "%1" inside them is shown as it is.
    QStringList plans;
    for (const auto &p : active_plans)
        plans.append(QStringLiteral("ActivePlan(type: \"%1\", status: \"%2\", term_end: \"%3\", subscription_pool: %4)")
                         .arg(p.type, p.status, p.term_end, QString::number(p.subscription_pool)));
    // The plan list takes %10 so that the last arg call fills it. Each arg replaces the
    // lowest-numbered marker left, so the nine figures fill %1 to %9 in order and the backend text
    // goes in after every other substitution.
    return QStringLiteral("WalletStatusV3(monthly_pool: %1, yearly_pool: %2, permanent_pool: %3, total_credits: %4, "
                          "eligibility_this_month: %5, active_plans: [%10], subscription_options: SubscriptionOptions("
                          "monthly: %6, yearly: %7), buy_more_options: BuyMoreOptions(credits: %8, price_usd: %9))")
        .arg(monthly_pool)
        .arg(yearly_pool)
        .arg(permanent_pool)
        .arg(total_credits)
        .arg(eligibility_this_month ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(QString::number(subscription_options.monthly, 'g', QLocale::FloatingPointShortest))
        .arg(QString::number(subscription_options.yearly, 'g', QLocale::FloatingPointShortest))
        .arg(buy_more_options.credits)
        .arg(QString::number(buy_more_options.price_usd, 'g', QLocale::FloatingPointShortest))
        .arg(plans.join(QStringLiteral(", ")));
}

ModelInfo ModelInfo::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("ModelInfo"));
    ModelInfo out;
    // id, display_name, both multipliers, the token limit and enabled are required; only
    // pricing_notes may be absent.
    out.id = r.string(QStringLiteral("id"));
    out.display_name = r.string(QStringLiteral("display_name"));
    out.multiplier_in = r.number(QStringLiteral("multiplier_in"));
    out.multiplier_out = r.number(QStringLiteral("multiplier_out"));
    out.max_tokens_per_request = r.int64(QStringLiteral("max_tokens_per_request"));
    out.enabled = r.boolean(QStringLiteral("enabled"));
    out.pricing_notes = r.optString(QStringLiteral("pricing_notes"));
    return out;
}

QJsonObject ModelInfo::toJson() const
{
    QJsonObject o{{"id", id},
                  {"display_name", display_name},
                  {"multiplier_in", Json::finite(multiplier_in, QStringLiteral("multiplier_in"))},
                  {"multiplier_out", Json::finite(multiplier_out, QStringLiteral("multiplier_out"))},
                  {"max_tokens_per_request", max_tokens_per_request},
                  {"enabled", enabled}};
    putOptional(o, "pricing_notes", pricing_notes);
    return o;
}

ModelsResponse ModelsResponse::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("ModelsResponse"));
    // The models key is required, and each element goes through ModelInfo::fromJson.
    return {r.list<ModelInfo>(QStringLiteral("models"), &ModelInfo::fromJson)};
}

QJsonObject ModelsResponse::toJson() const
{
    QJsonArray a;
    for (const auto &m : models)
        a.append(m.toJson());
    return {{"models", a}};
}

} // namespace vantrel::billingv3
