/*
 * The account errors as one Error type: a kind set at construction and an optional message, from
 * which errorDescription() derives the user text.
 */
#pragma once

#include "core/Error.h"

namespace vantrel {

// The session manager's own errors; descriptions are the user texts.
class FirebaseAuthError : public Error
{
public:
    enum class Kind {
        ServerError,
        InvalidEmail,
        PasswordTooShort,
        PasswordMissingUppercase,
        PasswordMissingLowercase,
        PasswordMissingDigit,
        NetworkError,
        NotAuthenticated,
        UnknownError,
    };

    // The message defaults to empty; only the ServerError description reads it.
    explicit FirebaseAuthError(Kind kind, QString message = {}) : m_kind(kind), m_message(std::move(message)) {}
    static FirebaseAuthError notAuthenticated() { return FirebaseAuthError(Kind::NotAuthenticated); }

    Kind kind() const { return m_kind; }
    QString errorDescription() const override;

private:
    Kind m_kind;
    QString m_message;
};

} // namespace vantrel
