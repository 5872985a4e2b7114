#pragma once

#include <QPointer>
#include <QWidget>

namespace vantrel {

class CapsuleButton;
class KeychainManager;
class SessionSupervisor;
class TokenLabel;

// The sign-in screen's line about the saved sign-in: that it could not be read (the keyring
// stayed locked or failed), that a sign-out could not remove it yet, or that there is no keyring
// to keep one; "Retry" reads (or removes) it again, and the keyring may ask to be unlocked once
// more. Takes no room while the keyring answered.
class SavedSignInNotice : public QWidget
{
    Q_OBJECT
public:
    SavedSignInNotice(KeychainManager *keychain, SessionSupervisor *session, QWidget *parent = nullptr);

    QString text() const;
    CapsuleButton *retryButton() const { return m_retry; }

    static QString unreadableText();
    static QString notRemovedText();
    // As notRemovedText(), when the settings could not remember the removal for the next start.
    static QString notRemovedNotMarkedText();
    static QString noKeychainText();

private:
    void refresh();

    QPointer<KeychainManager> m_keychain;
    QPointer<SessionSupervisor> m_session;
    TokenLabel *m_text;
    CapsuleButton *m_retry;
};

} // namespace vantrel
