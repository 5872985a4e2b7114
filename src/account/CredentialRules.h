#pragma once

#include "account/FirebaseAuthError.h"

#include <QString>

#include <optional>

namespace vantrel {

// The rules an e-mail and a password must meet before a sign-up, sign-in or account link is
// sent, and the texts users see when one fails. Pure functions: the sign-in view checks its
// form with the very rules the session manager applies.
class CredentialRules
{
public:
    // Each password rule on its own, for a checklist that shows which ones are met.
    struct PasswordChecks {
        bool longEnough = false;    // at least eight user-perceived characters
        bool hasUppercase = false;  // an upper-case or title-case letter
        bool hasLowercase = false;
        bool hasDigit = false;      // a decimal digit
        bool allMet() const { return longEnough && hasUppercase && hasLowercase && hasDigit; }
    };
    static PasswordChecks passwordChecks(const QString &password);

    // The whole e-mail must look like "name@domain.tld" (ASCII, a top-level domain of 2 to 64
    // letters); otherwise InvalidEmail.
    static std::optional<FirebaseAuthError::Kind> emailProblem(const QString &email);
    // The first rule the password breaks, in this order: at least eight user-perceived
    // characters, an upper-case (or title-case) letter, a lower-case letter, a decimal digit.
    static std::optional<FirebaseAuthError::Kind> passwordProblem(const QString &password);

    // Throw the broken rule as a FirebaseAuthError (its description is the user text).
    static void checkEmail(const QString &email);
    static void checkPassword(const QString &password);

    // The text a failed sign-in shows for the error it failed with.
    static QString signInFailureText(const Error &error);
    // The texts of a refusal that came with "success": false and no message of its own.
    static QString signInRefusedText();
    static QString signUpRefusedText();
    static QString passwordResetRefusedText();
};

} // namespace vantrel
