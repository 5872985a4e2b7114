#pragma once

#include <QPointer>

#include "ui/main/TintedBox.h"

namespace vantrel {

class KeychainManager;
class TokenLabel;

// "Your sign-in will not be remembered on this computer" while the keyring did not take the
// session of this sign-in (locked and not unlocked, or no keyring at all): the user stays
// signed in until Vantrel quits. Takes no room while the session is kept.
class SignInNotKeptBanner : public TintedBox
{
    Q_OBJECT
public:
    explicit SignInNotKeptBanner(KeychainManager *keychain, QWidget *parent = nullptr);

    static QString titleText();
    static QString detailText();
    // As detailText(), when the settings could not mark the session saved before this sign-in
    // as replaced either: that one may be signed in at the next start.
    static QString detailNotMarkedText();
    QString shownDetail() const;

private:
    void refresh();

    QPointer<KeychainManager> m_keychain;
    TokenLabel *m_detail;
};

} // namespace vantrel
