/*
 * Builds the history service's errors through named factories and turns each kind into the message
 * the user sees.
 */
#include "history/PromptHistoryError.h"

namespace vantrel {

PromptHistoryError PromptHistoryError::creationFailed(std::exception_ptr underlying, QString underlyingDescription)
{
    return {Kind::CreationFailed, std::move(underlying), std::move(underlyingDescription)};
}

PromptHistoryError PromptHistoryError::deletionFailed(std::exception_ptr underlying, QString underlyingDescription)
{
    return {Kind::DeletionFailed, std::move(underlying), std::move(underlyingDescription)};
}

PromptHistoryError PromptHistoryError::fetchFailed(std::exception_ptr underlying, QString underlyingDescription)
{
    return {Kind::FetchFailed, std::move(underlying), std::move(underlyingDescription)};
}

PromptHistoryError PromptHistoryError::authenticationRequired()
{
    // The two kinds without an underlying error carry a null pointer and an empty description.
    return {Kind::AuthenticationRequired, nullptr, {}};
}

PromptHistoryError PromptHistoryError::invalidData()
{
    return {Kind::InvalidData, nullptr, {}};
}

// The three failure kinds put a prefix before the underlying description. For example,
// deletionFailed with "timeout" gives "Failed to delete record: timeout"; the other two kinds use
// fixed text.
QString PromptHistoryError::errorDescription() const
{
    switch (m_kind) {
    case Kind::CreationFailed: return QStringLiteral("Failed to create history record: ") + m_underlyingDescription;
    case Kind::DeletionFailed: return QStringLiteral("Failed to delete record: ") + m_underlyingDescription;
    case Kind::FetchFailed: return QStringLiteral("Failed to fetch history: ") + m_underlyingDescription;
    case Kind::AuthenticationRequired: return QStringLiteral("Please sign in to access prompt history");
    case Kind::InvalidData: return QStringLiteral("Invalid data received from server");
    }
    // Reached only for a value outside the enum.
    return {};
}

} // namespace vantrel
