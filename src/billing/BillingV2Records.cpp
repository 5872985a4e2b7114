/*
 * Converts the records of the older billing endpoints to and from their snake_case JSON forms.
 * Decoding goes through JsonReader, named per record so that errors say where they arose. Nested
 * records decode through their own fromJson, and the status passes through the wire table declared
 * with the types. Encoding writes every required key, and each optional string only when it is
 * present.
 */
#include "billing/BillingV2Records.h"

#include "core/Json.h"

#include <QJsonArray>

namespace vantrel::billingv2 {

namespace {
// An absent optional leaves the key out entirely rather than writing null.
void putOptional(QJsonObject &o, const char *key, const std::optional<QString> &value)
{
    if (value)
        o.insert(QLatin1String(key), *value);
}
}

PreflightRequest PreflightRequest::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("PreflightRequest"));
    return {r.string(QStringLiteral("sid")), r.string(QStringLiteral("model_id")), r.int64(QStringLiteral("expected_max_tokens"))};
}

QJsonObject PreflightRequest::toJson() const
{
    return {{"sid", sid}, {"model_id", model_id}, {"expected_max_tokens", expected_max_tokens}};
}

PreflightResponse PreflightResponse::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("PreflightResponse"));
    PreflightResponse out;
    // The status arrives as one of four words. A word outside the table is reported against
    // "status", with the accepted words listed.
    const auto status = wire::parse<PreflightStatus>(r.string(QStringLiteral("status")));
    if (!status)
        r.fail(QStringLiteral("status"), QStringLiteral("one of \"OK\", \"RequiresTopUp\", \"SuggestSwitchModel\", \"ERROR\""));
    out.status = *status;
    out.wallet_balance = r.int64(QStringLiteral("wallet_balance"));
    out.estimated_cost = r.int64(QStringLiteral("estimated_cost"));
    // These three strings are optional, unlike the status and the two amounts.
    out.request_token = r.optString(QStringLiteral("request_token"));
    out.suggested_model_id = r.optString(QStringLiteral("suggested_model_id"));
    out.estimated_notice = r.optString(QStringLiteral("estimated_notice"));
    return out;
}

QJsonObject PreflightResponse::toJson() const
{
    // status is written back as its wire word; for example, insufficientCredits is written as
    // "RequiresTopUp".
    QJsonObject o{{"status", wire::word(status)}, {"wallet_balance", wallet_balance}, {"estimated_cost", estimated_cost}};
    putOptional(o, "request_token", request_token);
    putOptional(o, "suggested_model_id", suggested_model_id);
    putOptional(o, "estimated_notice", estimated_notice);
    return o;
}

// This is a request body only, so it has no decoder; all six keys are always written.
QJsonObject SettlementRequest::toJson() const
{
    return {{"sid", sid},           {"model_id", model_id},     {"tokens_in", tokens_in},
            {"tokens_out", tokens_out}, {"request_id", request_id}, {"request_token", request_token}};
}

SettlementResponse SettlementResponse::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("SettlementResponse"));
    return {r.int64(QStringLiteral("debited_credits")), r.int64(QStringLiteral("wallet_balance")),
            r.int64(QStringLiteral("spent_this_month"))};
}

QJsonObject SettlementResponse::toJson() const
{
    return {{"debited_credits", debited_credits}, {"wallet_balance", wallet_balance}, {"spent_this_month", spent_this_month}};
}

TopupPack TopupPack::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("TopupPack"));
    // price_usd is read as a double, unlike the integer credit count.
    return {r.int64(QStringLiteral("credits")), r.number(QStringLiteral("price_usd"))};
}

QJsonObject TopupPack::toJson() const
{
    // The price passes through Json::finite, with its key name, before it is written.
    return {{"credits", credits}, {"price_usd", Json::finite(price_usd, QStringLiteral("price_usd"))}};
}

SubscriptionOptions SubscriptionOptions::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("SubscriptionOptions"));
    return {r.number(QStringLiteral("monthly")), r.number(QStringLiteral("yearly"))};
}

QJsonObject SubscriptionOptions::toJson() const
{
    return {{"monthly", Json::finite(monthly, QStringLiteral("monthly"))}, {"yearly", Json::finite(yearly, QStringLiteral("yearly"))}};
}

WalletStatus WalletStatus::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("WalletStatus"));
    WalletStatus out;
    out.wallet_balance = r.int64(QStringLiteral("wallet_balance"));
    out.subscription_cadence = r.optString(QStringLiteral("subscription_cadence"));
    out.next_cycle_at = r.optString(QStringLiteral("next_cycle_at"));
    // Both nested objects are required; r.obj supplies each one to its own decoder.
    out.topup_pack = TopupPack::fromJson(r.obj(QStringLiteral("topup_pack")));
    out.subscription_options = SubscriptionOptions::fromJson(r.obj(QStringLiteral("subscription_options")));
    return out;
}

QJsonObject WalletStatus::toJson() const
{
    // The nested records are always written; the two optional strings follow only when present.
    QJsonObject o{{"wallet_balance", wallet_balance},
                  {"topup_pack", topup_pack.toJson()},
                  {"subscription_options", subscription_options.toJson()}};
    putOptional(o, "subscription_cadence", subscription_cadence);
    putOptional(o, "next_cycle_at", next_cycle_at);
    return o;
}

} // namespace vantrel::billingv2
