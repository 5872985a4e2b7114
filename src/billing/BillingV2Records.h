/*
 * Declares the records of the older billing endpoints as plain value types, each with JSON
 * conversion and member-wise equality. The preflight status travels as text through a wire-word
 * table checked at compile time. Most records are defined here, while the model list is taken over
 * from the billingv3 records.
 */
#pragma once

#include "billing/BillingV3Records.h"
#include "core/WireWord.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// The bodies and answers of the older billing endpoints: distinct types from the current
// client's records of the same names, except the model list, whose form did not change.
// BillingV2Client re-exports them under its own name.
namespace vantrel::billingv2 {

// The enumerators differ from the words on the wire: sufficientCredits travels as "OK" and
// insufficientCredits as "RequiresTopUp".
enum class PreflightStatus { sufficientCredits, insufficientCredits, suggestSwitchModel, error };

// The parameter only selects this table by type; wire::parse and wire::word look words up in it.
constexpr std::array<WireWord<PreflightStatus>, 4> wireWords(PreflightStatus)
{
    using enum PreflightStatus;
    return {{{sufficientCredits, "OK"}, {insufficientCredits, "RequiresTopUp"},
             {suggestSwitchModel, "SuggestSwitchModel"}, {error, "ERROR"}}};
}
// The build fails when wire::isWholeTable rejects the table above, so any edit to the enum or the
// table must keep the two matched.
static_assert(wire::isWholeTable<PreflightStatus>());

struct PreflightRequest {
    QString sid;
    QString model_id;
    qint64 expected_max_tokens = 0;
    static PreflightRequest fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const PreflightRequest &) const = default;
};

struct PreflightResponse {
    // A default-built response reads as error until a decoded status replaces it.
    PreflightStatus status = PreflightStatus::error;
    qint64 wallet_balance = 0;
    qint64 estimated_cost = 0;
    // The three optional strings stay nullopt when the answer omits them, and toJson then leaves
    // them out.
    std::optional<QString> request_token;
    std::optional<QString> suggested_model_id;
    std::optional<QString> estimated_notice;
    static PreflightResponse fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const PreflightResponse &) const = default;
};

struct SettlementRequest {
    QString sid;
    QString model_id;
    qint64 tokens_in = 0;
    qint64 tokens_out = 0;
    QString request_id;
    QString request_token;
    QJsonObject toJson() const;
    bool operator==(const SettlementRequest &) const = default;
};

struct SettlementResponse {
    qint64 debited_credits = 0;
    qint64 wallet_balance = 0;
    qint64 spent_this_month = 0;
    static SettlementResponse fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const SettlementResponse &) const = default;
};

struct TopupPack {
    qint64 credits = 0;
    double price_usd = 0;
    static TopupPack fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const TopupPack &) const = default;
};

struct SubscriptionOptions {
    double monthly = 0;
    double yearly = 0;
    static SubscriptionOptions fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const SubscriptionOptions &) const = default;
};

struct WalletStatus {
    qint64 wallet_balance = 0;
    std::optional<QString> subscription_cadence;
    std::optional<QString> next_cycle_at; // the backend's text, never parsed
    TopupPack topup_pack;
    SubscriptionOptions subscription_options;
    static WalletStatus fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const WalletStatus &) const = default;
};

// The model list has the same form on both generations of the endpoints.
using ModelInfo = billingv3::ModelInfo;
using ModelsResponse = billingv3::ModelsResponse;

} // namespace vantrel::billingv2
