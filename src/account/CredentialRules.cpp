/*
 * Pure credential checks and the user texts for failed account calls. emailProblem and
 * passwordProblem return the first rule broken, checkEmail and checkPassword throw it as a
 * FirebaseAuthError, and signInFailureText maps an error to what the sign-in form shows.
 */
#include "account/CredentialRules.h"

#include "account/APIClient.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace vantrel {

std::optional<FirebaseAuthError::Kind> CredentialRules::emailProblem(const QString &email)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,64}")));
    if (!pattern.match(email).hasMatch())
        return FirebaseAuthError::Kind::InvalidEmail;
    return std::nullopt;
}

CredentialRules::PasswordChecks CredentialRules::passwordChecks(const QString &password)
{
    PasswordChecks checks;
    // Grapheme clusters are counted, not UTF-16 units: an "e" followed by a combining accent is
    // two units but counts as one character. toNextBoundary() returns -1 at the end, so an empty
    // password counts 0.
    int graphemes = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, password);
    while (finder.toNextBoundary() > 0)
        ++graphemes;
    checks.longEnough = graphemes >= 8;
    // toUcs4 classifies characters outside the Basic Multilingual Plane as whole code points, not
    // as surrogate halves.
    for (const char32_t c : password.toUcs4()) {
        const auto category = QChar::category(c);
        // A title-case letter counts toward the upper-case rule.
        checks.hasUppercase = checks.hasUppercase || category == QChar::Letter_Uppercase || category == QChar::Letter_Titlecase;
        checks.hasLowercase = checks.hasLowercase || category == QChar::Letter_Lowercase;
        checks.hasDigit = checks.hasDigit || category == QChar::Number_DecimalDigit;
    }
    return checks;
}

// The checks run in a fixed order: "abc" gives PasswordTooShort, even though it also lacks an
// upper-case letter and a digit, while "abcdefgh" gives PasswordMissingUppercase.
std::optional<FirebaseAuthError::Kind> CredentialRules::passwordProblem(const QString &password)
{
    const PasswordChecks checks = passwordChecks(password);
    if (!checks.longEnough)
        return FirebaseAuthError::Kind::PasswordTooShort;
    if (!checks.hasUppercase)
        return FirebaseAuthError::Kind::PasswordMissingUppercase;
    if (!checks.hasLowercase)
        return FirebaseAuthError::Kind::PasswordMissingLowercase;
    if (!checks.hasDigit)
        return FirebaseAuthError::Kind::PasswordMissingDigit;
    return std::nullopt;
}

void CredentialRules::checkEmail(const QString &email)
{
    if (const auto problem = emailProblem(email))
        throw FirebaseAuthError(*problem);
}

void CredentialRules::checkPassword(const QString &password)
{
    if (const auto problem = passwordProblem(password))
        throw FirebaseAuthError(*problem);
}

QString CredentialRules::signInFailureText(const Error &error)
{
    // Errors that are not API errors, such as a FirebaseAuthError thrown by checkEmail, show their
    // own description.
    const auto *api = dynamic_cast<const APIError *>(&error);
    if (!api)
        return error.errorDescription();
    switch (api->kind()) {
    // Statuses not listed here, such as 400 or 429, fall through to the general refusal text.
    case APIError::Kind::HttpError: {
        const int status = api->status();
        if (status == 401)
            return QStringLiteral("Invalid email or password. Please try again.");
        if (status == 404)
            return QStringLiteral("Account not found. Please check your email or sign up.");
        if (status == 403)
            return QStringLiteral("Account access denied. Please contact support.");
        if (status >= 500 && status <= 599)
            return QStringLiteral("Server error. Please try again later.");
        break;
    }
    case APIError::Kind::ServerError:
        // The server's message is shown as given, after the prefix.
        return QStringLiteral("Server error: ") + api->message();
    case APIError::Kind::DecodingError:
        return QStringLiteral("Sign-in failed. Please check your credentials and try again.");
    case APIError::Kind::NetworkError:
        return QStringLiteral("Network error. Please check your connection and try again.");
    // These kinds have no text of their own and get the general refusal text.
    case APIError::Kind::EncodingError:
    case APIError::Kind::InvalidResponse:
        break;
    }
    return signInRefusedText();
}

QString CredentialRules::signInRefusedText()
{
    return QStringLiteral("Sign-in failed. Please try again.");
}

QString CredentialRules::signUpRefusedText()
{
    return QStringLiteral("An unexpected error occurred. Please try again");
}

QString CredentialRules::passwordResetRefusedText()
{
    return QStringLiteral("The password reset e-mail could not be sent. Please try again.");
}

} // namespace vantrel
