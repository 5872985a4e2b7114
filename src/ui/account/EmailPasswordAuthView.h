#pragma once

#include "ui/account/SignInFormState.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <chrono>

class QLabel;

namespace vantrel {

class Announcement;
class BrandedHeader;
class CapsuleButton;
class CredentialField;
class FirebaseAuthManager;
class KeychainManager;
class SessionSupervisor;
class SavedSignInNotice;
class PasswordRequirementsView;
class PrimaryButton;
class SymbolView;
class TokenLabel;

// The sign-in screen: e-mail and password to sign in, or name, e-mail and a confirmed password
// to create an account, switched in place. The form and its rules (the session manager's own,
// so that only a plausible form can be sent) are a SignInFormState this view draws; the manager
// signs in, publishes its progress and its failure text, and the authentication state switches
// the root view.
class EmailPasswordAuthView : public QWidget
{
    Q_OBJECT
public:
    struct Services {
        FirebaseAuthManager *authManager = nullptr;
        // Opened by "Forgot your password?".
        QUrl loginPage;
        std::chrono::milliseconds sloganRotation{3000};
        // The saved sign-in's state; none shows no line about it.
        KeychainManager *keychain = nullptr;
        // Retries the saved sign-in, and tells why the view is shown; none: neither.
        SessionSupervisor *session = nullptr;
    };

    explicit EmailPasswordAuthView(const Services &services, QWidget *parent = nullptr);

    bool isSignUp() const;
    bool isFormValid() const;
    // The form's fields and rules; each form keeps what was typed while the other is shown.
    SignInFormState *form() const { return m_form; }

    BrandedHeader *header() const { return m_header; }
    CredentialField *emailField() const { return m_email; }
    CredentialField *nameField() const { return m_name; }
    CredentialField *passwordField() const { return m_password; }
    CredentialField *confirmField() const { return m_confirm; }
    PasswordRequirementsView *requirements() const { return m_requirements; }
    PrimaryButton *submitButton() const { return m_submit; }
    CapsuleButton *modeSwitchButton() const { return m_modeSwitch; }
    CapsuleButton *forgotPasswordButton() const { return m_forgot; }
    CapsuleButton *backToSignInButton() const { return m_backToSignIn; }
    // The failure text shown under the form; empty when none is shown.
    QString shownError() const;
    // The line about the saved sign-in (it could not be read, or no keyring keeps one).
    SavedSignInNotice *savedSignInNotice() const { return m_savedSignIn; }
    // Why the view is shown (a stored session stopped working); empty when nothing is said.
    QString shownReason() const;
    QLabel *reasonLabel() const;
    // Says a failure where no focus move carries it: a sign-in, sign-up or password reset that
    // failed, a press while a request runs.
    Announcement *announcement() const { return m_announcement; }

Q_SIGNALS:
    // A sign-in or sign-up went through.
    void succeeded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusFirstField();
    void switchForm(bool signUp);
    void backToSignIn();
    CredentialField *field(SignInFormState::Field field) const;
    void refresh();
    void describeFields();
    void showManagerState();
    void showManagerFailure();
    void describeSubmit(const QString &failure);
    void tellFailure(const QString &text, std::optional<SignInFormState::Field> fix = std::nullopt);
    void showReason(const QString &reason);
    void submit();

    QPointer<FirebaseAuthManager> m_auth;
    QUrl m_loginPage;
    SignInFormState *m_form;

    BrandedHeader *m_header;
    CredentialField *m_email;
    CredentialField *m_name;
    CredentialField *m_password;
    CredentialField *m_confirm;
    PasswordRequirementsView *m_requirements;
    QWidget *m_reasonRow;
    TokenLabel *m_reasonText;
    SavedSignInNotice *m_savedSignIn;
    QWidget *m_errorRow;
    TokenLabel *m_errorText;
    CapsuleButton *m_backToSignIn;
    PrimaryButton *m_submit;
    CapsuleButton *m_modeSwitch;
    CapsuleButton *m_forgot;
    Announcement *m_announcement;
};

} // namespace vantrel
