/*
 * Declares the billing records as plain value structs with defaulted equality, along with the
 * preflight status enum and its table of wire spellings. Each record pairs a static fromJson with
 * toJson, except the settlement request, which declares only toJson.
 */
#pragma once

#include "core/WireWord.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// The bodies and answers of the credit and billing endpoints. Keys are the member names
// (snake case, as the backend spells them). fromJson throws JsonDecodeError; toJson leaves
// empty optionals out. BillingV3Client re-exports them under its own name.
namespace vantrel::billingv3 {

enum class PreflightStatusV3 { ok, insufficientCredits, suggestSwitchModel, error };

// The unnamed enum parameter only selects this overload for PreflightStatusV3; each enumerator is
// paired with its exact wire text.
constexpr std::array<WireWord<PreflightStatusV3>, 4> wireWords(PreflightStatusV3)
{
    using enum PreflightStatusV3;
    // The spellings differ in style: SuggestSwitchModel is mixed case while the other three are
    // upper case with underscores.
    return {{{ok, "OK"}, {insufficientCredits, "INSUFFICIENT_CREDITS"},
             {suggestSwitchModel, "SuggestSwitchModel"}, {error, "ERROR"}}};
}
// Compilation stops when isWholeTable rejects the table, so the enum and its spellings are checked
// together at build time.
static_assert(wire::isWholeTable<PreflightStatusV3>());

struct PreflightRequestV3 {
    QString email;
    QString sid;
    QString model_id;
    qint64 expected_max_tokens = 0;

    static PreflightRequestV3 fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const PreflightRequestV3 &) const = default;
};

struct PreflightResponseV3 {
    // Defaults to error, so a default-built response never reads as OK.
    PreflightStatusV3 status = PreflightStatusV3::error;
    // request_token, suggested_model_id and estimated_notice are the optional members, and the
    // reader lets their keys be absent.
    std::optional<QString> request_token;
    qint64 monthly_pool = 0;
    qint64 yearly_pool = 0;
    qint64 permanent_pool = 0;
    qint64 total_credits = 0;
    qint64 estimated_cost = 0;
    std::optional<QString> suggested_model_id;
    std::optional<QString> estimated_notice;
    bool eligibility_this_month = false;

    static PreflightResponseV3 fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const PreflightResponseV3 &) const = default;
};

struct SettlementRequestV3 {
    QString email;
    QString sid;
    QString model_id;
    qint64 tokens_in = 0;
    qint64 tokens_out = 0;
    QString request_id;
    // Unlike the preflight answer's optional token, this one is a plain string and is always
    // written.
    QString request_token;

    QJsonObject toJson() const;
    bool operator==(const SettlementRequestV3 &) const = default;
};

struct DebitedFrom {
    qint64 monthly = 0;
    qint64 yearly = 0;
    qint64 permanent = 0;

    static DebitedFrom fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const DebitedFrom &) const = default;
};

struct SettlementResponseV3 {
    // A default settlement answer is a refusal with zero figures. That matches what fromJson
    // returns for a refusal whose figures cannot be read, apart from its error text.
    bool success = false;
    qint64 debited_credits = 0;
    qint64 monthly_pool = 0;
    qint64 yearly_pool = 0;
    qint64 permanent_pool = 0;
    qint64 total_credits = 0;
    DebitedFrom debited_from;
    std::optional<QString> error;

    static SettlementResponseV3 fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const SettlementResponseV3 &) const = default;
};

struct ActivePlan {
    QString type;
    QString status;
    QString term_end; // kept as the backend's text
    qint64 subscription_pool = 0;

    static ActivePlan fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const ActivePlan &) const = default;
};

struct SubscriptionOptions {
    double monthly = 0;
    double yearly = 0;

    static SubscriptionOptions fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const SubscriptionOptions &) const = default;
};

struct BuyMoreOptions {
    qint64 credits = 0;
    double price_usd = 0;

    static BuyMoreOptions fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const BuyMoreOptions &) const = default;
};

struct WalletStatusV3 {
    qint64 monthly_pool = 0;
    qint64 yearly_pool = 0;
    qint64 permanent_pool = 0;
    qint64 total_credits = 0;
    bool eligibility_this_month = false;
    QList<ActivePlan> active_plans;
    SubscriptionOptions subscription_options;
    BuyMoreOptions buy_more_options;

    static WalletStatusV3 fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    // The record's textual dump for console lines: type name, then each field and its value.
    QString describe() const;
    bool operator==(const WalletStatusV3 &) const = default;
};

struct ModelInfo {
    QString id;
    QString display_name;
    double multiplier_in = 0;
    double multiplier_out = 0;
    qint64 max_tokens_per_request = 0;
    bool enabled = false;
    // The only optional member of a model; when it is empty, toJson leaves its key out.
    std::optional<QString> pricing_notes;

    static ModelInfo fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const ModelInfo &) const = default;
};

struct ModelsResponse {
    QList<ModelInfo> models;

    static ModelsResponse fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const ModelsResponse &) const = default;
};

} // namespace vantrel::billingv3
