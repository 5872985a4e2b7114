#pragma once

#include <QPointer>

#include "ui/main/TintedBox.h"

namespace vantrel {

class KeychainManager;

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

private:
    void refresh();

    QPointer<KeychainManager> m_keychain;
};

} // namespace vantrel
