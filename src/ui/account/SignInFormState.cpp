/*
 * Holds the texts of the sign-in and sign-up forms and decides what blocks a submit. There are two
 * Drafts, one per mode, and shown() picks the current one, so every read and write goes to the
 * visible form. problem() gives the rule a field breaks, and submitBlocker() walks the fields in
 * drawn order and returns the first blocker. refuseSubmit() also marks that field in the draft's
 * RefusalMarks, so note() starts writing its reason. Each change emits changed().
 */
#include "ui/account/SignInFormState.h"

#include "account/CredentialRules.h"
#include "ui/NameRule.h"

#include <QStringList>

namespace vantrel {

const QString SignInFormState::emailHint = QStringLiteral("Please enter a valid email address (e.g., name@example.com)");
const QString SignInFormState::mismatchHint = QStringLiteral("Passwords do not match");

namespace {

// Field values are 0 to 3 in declaration order, the same indices as Draft::texts.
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
    // With nothing missing this returns empty; with one item it returns that rule alone. For
    // example, a password missing uppercase and a digit yields "one uppercase letter and one
    // number".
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
    // Switching to the mode already shown emits nothing.
    if (signUp == m_signUp)
        return;
    m_signUp = signUp;
    Q_EMIT changed();
}

QString SignInFormState::text(Field field) const
{
    return shown().texts[slot(field)];
}

void SignInFormState::setText(Field field, const QString &text)
{
    Draft &draft = shown();
    if (draft.texts[slot(field)] == text)
        return;
    draft.texts[slot(field)] = text;
    // Marks are dropped for fields that problem() now finds complete, judged against the text just
    // stored.
    draft.refused.forgetMended([this](Field each) { return !problem(each); });
    Q_EMIT changed();
}

bool SignInFormState::isValid() const
{
    return !submitBlocker(false).has_value();
}

std::optional<SignInFormState::Blocker> SignInFormState::submitBlocker(bool requestRunning) const
{
    // While a request runs, the blocker names no field, so refuseSubmit marks nothing and returns
    // only the waiting sentence.
    if (requestRunning)
        return Blocker{std::nullopt, m_signUp ? QStringLiteral("Creating your account, please wait.")
                                              : QStringLiteral("Signing in, please wait.")};
    // Field by field as they are drawn, so the first one named is the first one to fix.
    for (const Field field : fields)
        if (std::optional<Blocker> blocker = problem(field))
            return blocker;
    return std::nullopt;
}

std::optional<SignInFormState::Blocker> SignInFormState::problem(Field field) const
{
    // The texts are not trimmed: the address is checked as typed, and a password of blanks
    // counts.
    const QString typed = text(field);
    switch (field) {
    case Field::Email:
        if (typed.isEmpty())
            return Blocker{field, QStringLiteral("Enter your email address.")};
        if (!isPlausibleEmail(typed))
            return Blocker{field, emailHint, true};
        return std::nullopt;
    case Field::Name:
        // Sign-in does not show the name, so the name never blocks there; Confirm is handled the
        // same way.
        if (!m_signUp)
            return std::nullopt;
        if (typed.isEmpty())
            return Blocker{field, QStringLiteral("Enter your name.")};
        if (const std::optional<QString> tooLong = NameRule::lengthProblem(typed))
            return Blocker{field, *tooLong, true};
        return std::nullopt;
    case Field::Password: {
        if (!m_signUp)
            return typed.isEmpty() ? std::optional<Blocker>(Blocker{field, QStringLiteral("Enter your password.")}) : std::nullopt;
        if (typed.isEmpty())
            return Blocker{field, QStringLiteral("Choose a password.")};
        const CredentialRules::PasswordChecks checks = CredentialRules::passwordChecks(typed);
        if (!checks.allMet())
            return Blocker{field, QStringLiteral("The password still needs %1.").arg(missingRules(checks))};
        return std::nullopt;
    }
    case Field::Confirm:
        if (!m_signUp)
            return std::nullopt;
        if (typed.isEmpty())
            return Blocker{field, QStringLiteral("Confirm your password.")};
        // The confirmation is compared with the same draft's password, so editing the password can
        // turn the confirmation into a mismatch.
        if (typed != text(Field::Password))
            return Blocker{field, mismatchHint, true};
        return std::nullopt;
    }
    // Reached only if field holds a value outside the enum.
    return std::nullopt;
}

std::optional<SignInFormState::Blocker> SignInFormState::refuseSubmit(bool requestRunning)
{
    std::optional<Blocker> blocker = submitBlocker(requestRunning);
    // changed is emitted only when mark() returns true.
    if (blocker && blocker->field && shown().refused.mark(*blocker->field))
        Q_EMIT changed();
    return blocker;
}

QString SignInFormState::note(Field field) const
{
    // note() receives the field's current problem, and the refusal marks decide whether that
    // problem is written out.
    return shown().refused.note(field, problem(field));
}

} // namespace vantrel
