#include "ui/account/SignInFormState.h"

#include "account/CredentialRules.h"

#include <QStringList>

namespace vantrel {

const QString SignInFormState::emailHint = QStringLiteral("Please enter a valid email address (e.g., name@example.com)");
const QString SignInFormState::mismatchHint = QStringLiteral("Passwords do not match");

namespace {

std::size_t slot(SignInFormState::Field field)
{
    return static_cast<std::size_t>(field);
}

bool isPlausibleEmail(const QString &email)
{
    return !CredentialRules::emailProblem(email).has_value();
}

// "one uppercase letter and one number": the rules of the checklist the password misses.
QString missingRules(const CredentialRules::PasswordChecks &checks)
{
    QStringList missing;
    if (!checks.longEnough)
        missing.append(QStringLiteral("at least 8 characters"));
    if (!checks.hasUppercase)
        missing.append(QStringLiteral("one uppercase letter"));
    if (!checks.hasLowercase)
        missing.append(QStringLiteral("one lowercase letter"));
    if (!checks.hasDigit)
        missing.append(QStringLiteral("one number"));
    if (missing.size() < 2)
        return missing.join(QString());
    const QString last = missing.takeLast();
    return missing.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

SignInFormState::SignInFormState(QObject *parent)
    : QObject(parent)
{
}

void SignInFormState::setSignUp(bool signUp)
{
    if (signUp == m_signUp)
        return;
    m_signUp = signUp;
    Q_EMIT changed();
}

QString SignInFormState::text(Field field) const
{
    return shown()[slot(field)];
}

void SignInFormState::setText(Field field, const QString &text)
{
    Draft &draft = m_signUp ? m_signUpDraft : m_signInDraft;
    if (draft[slot(field)] == text)
        return;
    draft[slot(field)] = text;
    Q_EMIT changed();
}

bool SignInFormState::isValid() const
{
    return !submitBlocker(false).has_value();
}

std::optional<SignInFormState::Blocker> SignInFormState::submitBlocker(bool requestRunning) const
{
    if (requestRunning)
        return Blocker{std::nullopt, m_signUp ? QStringLiteral("Creating your account, please wait.")
                                              : QStringLiteral("Signing in, please wait.")};
    // Field by field as they are drawn, so the first one named is the first one to fix. The
    // texts are not trimmed: the address is checked as typed, and a password of blanks counts.
    const QString email = text(Field::Email);
    if (email.isEmpty())
        return Blocker{Field::Email, QStringLiteral("Enter your email address.")};
    if (!isPlausibleEmail(email))
        return Blocker{Field::Email, emailHint};
    const QString password = text(Field::Password);
    if (!m_signUp) {
        if (password.isEmpty())
            return Blocker{Field::Password, QStringLiteral("Enter your password.")};
        return std::nullopt;
    }
    if (text(Field::Name).isEmpty())
        return Blocker{Field::Name, QStringLiteral("Enter your name.")};
    if (password.isEmpty())
        return Blocker{Field::Password, QStringLiteral("Choose a password.")};
    const CredentialRules::PasswordChecks checks = CredentialRules::passwordChecks(password);
    if (!checks.allMet())
        return Blocker{Field::Password, QStringLiteral("The password still needs %1.").arg(missingRules(checks))};
    const QString confirm = text(Field::Confirm);
    if (confirm.isEmpty())
        return Blocker{Field::Confirm, QStringLiteral("Confirm your password.")};
    if (confirm != password)
        return Blocker{Field::Confirm, mismatchHint};
    return std::nullopt;
}

bool SignInFormState::isEmailFlagged() const
{
    const QString email = text(Field::Email);
    return !email.isEmpty() && !isPlausibleEmail(email);
}

bool SignInFormState::isConfirmFlagged() const
{
    const QString confirm = text(Field::Confirm);
    return m_signUp && !confirm.isEmpty() && confirm != text(Field::Password);
}

} // namespace vantrel
