/*
 * Builds the user-facing description of a PromptExecutionError from its kind: most kinds put a
 * fixed label before the message, while network and signed-out errors show the message alone.
 */
#include "execution/PromptExecutionError.h"

namespace vantrel {

QString PromptExecutionError::errorDescription() const
{
    switch (m_kind) {
    case Kind::InvalidInput: return QStringLiteral("Invalid input: ") + m_message;
    case Kind::AuthenticationRequired: return QStringLiteral("Authentication required: ") + m_message;
    case Kind::InsufficientCredits: return QStringLiteral("Insufficient credits: ") + m_message;
    case Kind::GenerationFailed: return QStringLiteral("Generation failed: ") + m_message;
    case Kind::SettlementFailed: return QStringLiteral("Settlement failed: ") + m_message;
    case Kind::BillingError: return QStringLiteral("Billing error: ") + m_message;
    case Kind::SystemError: return QStringLiteral("System error: ") + m_message;
    case Kind::NetworkError:
    case Kind::SignedOut: return m_message;
    }
    // Reached only for a value outside the enumerators, which gets the bare message.
    return m_message;
}

} // namespace vantrel
