/*
 * Builds and describes the application error. An error's kind decides whether it keeps a message,
 * how it reads in a log and to the user, and whether a retry makes sense. The with methods return
 * an annotated copy and leave the original untouched, recording the HTTP status, why no answer
 * came, or that the outcome is unknown.
 */
#include "core/AppError.h"

#include "core/TransportError.h"

namespace vantrel {

// m_kind is declared before m_message, so hasMessage already sees the kind here. The message is
// dropped for the kinds without one.
AppError::AppError(Kind kind, QString message)
    : m_kind(kind)
    , m_message(hasMessage() ? std::move(message) : QString())
{
}

AppError AppError::withHttpStatus(int status) const
{
    AppError copy = *this;
    copy.m_httpStatus = status;
    return copy;
}

AppError AppError::withNoAnswer(TransportError error) const
{
    AppError copy = *this;
    copy.m_transportError = error;
    // A lost answer makes the outcome unknown only when the transport says the request may have
    // arrived.
    copy.m_outcomeUnknown = Transport::mayHaveArrived(error);
    return copy;
}

AppError AppError::withUnreadableAnswer() const
{
    AppError copy = *this;
    // The server answered with success but the body could not be read, so the outcome counts as
    // unknown.
    copy.m_outcomeUnknown = true;
    return copy;
}

// Only Validation and Configuration prefix their message. The kinds without a message get fixed
// text, and the other message kinds fall to the default and return the message as it is.
QString AppError::errorDescription() const
{
    switch (m_kind) {
    case Kind::Validation:
        return QStringLiteral("Validation error: ") + m_message;
    case Kind::Configuration:
        return QStringLiteral("Configuration error: ") + m_message;
    case Kind::MissingIDToken:
        return QStringLiteral("Authentication required. Please sign in again.");
    case Kind::InvalidURL:
        return QStringLiteral("Invalid request URL");
    case Kind::InvalidResponse:
        return QStringLiteral("Invalid response from server");
    case Kind::NoData:
        return QStringLiteral("No data received from server");
    case Kind::Unauthorized:
        return QStringLiteral("Unauthorized. Please sign in again.");
    case Kind::NotFound:
        return QStringLiteral("Resource not found");
    case Kind::RateLimited:
        return QStringLiteral("Rate limited. Please try again later.");
    default:
        return m_message;
    }
}

QString AppError::userFriendlyMessage() const
{
    // Every kind is listed and there is no default. The last five share the generic sentence
    // below.
    switch (m_kind) {
    case Kind::Storage:
        return QStringLiteral("Unable to save your data. Please try again.");
    case Kind::Network:
        return QStringLiteral("Please check your internet connection and try again.");
    case Kind::Auth:
    case Kind::AuthenticationFailed:
    case Kind::MissingIDToken:
    case Kind::Unauthorized:
        return QStringLiteral("Please sign in again to continue.");
    case Kind::InsufficientQuota:
        return QStringLiteral("You've reached your usage limit. Please upgrade your plan.");
    case Kind::BackendError:
        return QStringLiteral("Server error. Please try again later.");
    case Kind::Validation:
        return QStringLiteral("Please check your input and try again.");
    case Kind::Configuration:
        return QStringLiteral("There was a configuration issue. Please restart the app.");
    case Kind::RateLimited:
        return QStringLiteral("Too many requests. Please wait a moment and try again.");
    case Kind::InvalidState:
    case Kind::InvalidURL:
    case Kind::InvalidResponse:
    case Kind::NoData:
    case Kind::NotFound:
        break;
    }
    return QStringLiteral("Something went wrong. Please try again.");
}

bool AppError::shouldRetry() const
{
    // Only these three kinds suggest a retry; authentication and validation failures do not.
    return m_kind == Kind::Network || m_kind == Kind::BackendError || m_kind == Kind::RateLimited;
}

bool AppError::operator==(const AppError &other) const
{
    // Equality ignores the HTTP status, the transport error and the unknown-outcome flag.
    return m_kind == other.m_kind && m_message == other.m_message;
}

} // namespace vantrel
