#pragma once

#include "ui/RefusalMarks.h"

#include <QObject>
#include <QString>

#include <array>
#include <optional>

namespace vantrel {

// The sign-in screen's form and its rules, without any widget: which form is shown (sign-in or
// sign-up), what was typed into each, the rule that lets a form be sent, and what keeps it from
// being sent. Each form keeps what was typed while the other is shown, so going back and forth
// loses nothing; the passwords live in this object's memory only and go with it.
class SignInFormState : public QObject
{
    Q_OBJECT
public:
    // The fields in the order they are drawn; sign-in shows Email and Password only.
    enum class Field { Email, Name, Password, Confirm };
    static constexpr std::array<Field, 4> fields{Field::Email, Field::Name, Field::Password, Field::Confirm};
    // What keeps the form from being sent: the field to fix (none while a request runs) and
    // the sentence that says so. `fault`: what was typed breaks a rule (a malformed address,
    // a confirmation that differs, a name too long), shown as soon as it is typed; otherwise the
    // field is still to be completed, and is named beside it once a submit was refused.
    struct Blocker {
        std::optional<Field> field;
        QString text;
        bool fault = false;
    };

    explicit SignInFormState(QObject *parent = nullptr);

    bool isSignUp() const { return m_signUp; }
    // Shows the other form with what was last typed into it.
    void setSignUp(bool signUp);

    // The shown form's fields.
    QString text(Field field) const;
    void setText(Field field, const QString &text);

    // The fields the form sends, each filled, the address well formed, and on sign-up a
    // password that meets every rule, typed twice alike.
    bool isValid() const;
    // None when the form may be sent now; `requestRunning`: one is on its way already.
    std::optional<Blocker> submitBlocker(bool requestRunning) const;
    // What keeps one field of the shown form from being sent; none when it is complete (and for
    // the fields sign-in does not show).
    std::optional<Blocker> problem(Field field) const;
    // A press of the submit while the form cannot be sent: the field to fix is marked, so that
    // its reason is written beside it until it is mended. Gives what blocks the submit.
    std::optional<Blocker> refuseSubmit(bool requestRunning);
    // The sentence written beside a field: its fault, or what it still needs once a submit was
    // refused for it; empty otherwise.
    QString note(Field field) const;

    static const QString emailHint;
    static const QString mismatchHint;

Q_SIGNALS:
    // The mode or a field changed.
    void changed();

private:
    struct Draft {
        std::array<QString, 4> texts;
        RefusalMarks<Field, fields.size()> refused;
    };
    const Draft &shown() const { return m_signUp ? m_signUpDraft : m_signInDraft; }
    Draft &shown() { return m_signUp ? m_signUpDraft : m_signInDraft; }

    bool m_signUp = false;
    Draft m_signInDraft;
    Draft m_signUpDraft;
};

} // namespace vantrel
