/*
 * Maps each kind of error to the text the user reads; only ServerError takes its text from the
 * stored message.
 */
#include "account/FirebaseAuthError.h"

namespace vantrel {

QString FirebaseAuthError::errorDescription() const
{
    switch (m_kind) {
    // Returned as given, which is empty if the error was built without a message.
    case Kind::ServerError: return m_message;
    case Kind::InvalidEmail: return QStringLiteral("Please enter a valid email address");
    case Kind::PasswordTooShort: return QStringLiteral("Password must be at least 8 characters long");
    case Kind::PasswordMissingUppercase: return QStringLiteral("Password must contain at least one uppercase letter");
    case Kind::PasswordMissingLowercase: return QStringLiteral("Password must contain at least one lowercase letter");
    case Kind::PasswordMissingDigit: return QStringLiteral("Password must contain at least one digit");
    case Kind::NetworkError: return QStringLiteral("Network error. Please check your connection and try again");
    case Kind::NotAuthenticated: return QStringLiteral("User is not authenticated");
    // UnknownError, and any value outside the enum, falls through to the general text below.
    case Kind::UnknownError: break;
    }
    return QStringLiteral("An unexpected error occurred. Please try again");
}

} // namespace vantrel
