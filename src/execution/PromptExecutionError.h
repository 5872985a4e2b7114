#pragma once

#include "core/Error.h"

#include <QString>

namespace vantrel {

// Why a run stopped, and at which step. The description is a fixed prefix and the message.
class PromptExecutionError : public Error
{
public:
    enum class Kind {
        InvalidInput,
        AuthenticationRequired,
        InsufficientCredits,
        GenerationFailed,
        SettlementFailed,
        BillingError,
        SystemError,
        // A step's request got no answer from the backend; the message is the transport's own
        // text, the whole description.
        NetworkError,
        // The user signed out while the run was under way; the message is the whole description.
        SignedOut,
    };

    PromptExecutionError(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}
    static PromptExecutionError invalidInput(const QString &m) { return {Kind::InvalidInput, m}; }
    static PromptExecutionError authenticationRequired(const QString &m) { return {Kind::AuthenticationRequired, m}; }
    static PromptExecutionError insufficientCredits(const QString &m) { return {Kind::InsufficientCredits, m}; }
    static PromptExecutionError generationFailed(const QString &m) { return {Kind::GenerationFailed, m}; }
    static PromptExecutionError settlementFailed(const QString &m) { return {Kind::SettlementFailed, m}; }
    static PromptExecutionError billingError(const QString &m) { return {Kind::BillingError, m}; }
    static PromptExecutionError systemError(const QString &m) { return {Kind::SystemError, m}; }
    static PromptExecutionError networkError(const QString &m) { return {Kind::NetworkError, m}; }
    static PromptExecutionError signedOut() { return {Kind::SignedOut, signedOutText()}; }
    static QString signedOutText() { return QStringLiteral("This request was stopped because you signed out."); }

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    QString errorDescription() const override;

    // The backend refused the run because this version of the application is no longer
    // supported. Kind and text stay those of the step that was refused; callers decide on this
    // flag, never on digits that happen to be in a message.
    bool isUpdateRequired() const { return m_updateRequired; }
    PromptExecutionError updateRequired() const
    {
        PromptExecutionError copy = *this;
        copy.m_updateRequired = true;
        return copy;
    }

private:
    Kind m_kind;
    QString m_message;
    bool m_updateRequired = false;
};

} // namespace vantrel
