/*
 * Shows a warning line with a Retry button when the keychain reports a problem with the saved
 * sign-in, and hides itself otherwise. The static texts are public so callers can compare against
 * them. refresh() picks one of them from KeychainManager::readProblem(), and it runs at
 * construction and on each readProblemChanged. Retry starts
 * SessionSupervisor::retryStoredSession() through launch, and the notice sees the outcome only
 * through that same signal.
 */
#include "ui/account/SavedSignInNotice.h"

#include "account/KeychainManager.h"
#include "account/SessionSupervisor.h"
#include "core/Launch.h"
#include "ui/account/CapsuleButton.h"
#include "ui/account/SymbolView.h"
#include "ui/design/Palette.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QHBoxLayout>

namespace vantrel {

QString SavedSignInNotice::unreadableText()
{
    return QStringLiteral("Your saved sign-in could not be read.");
}

QString SavedSignInNotice::notRemovedText()
{
    return QStringLiteral("Your saved sign-in could not be removed from the keyring yet.");
}

QString SavedSignInNotice::notRemovedNotMarkedText()
{
    return QStringLiteral("Your saved sign-in could not be removed from the keyring, and the settings could not be saved: "
                          "your sign-out may not stick, and you may be signed in again when Vantrel starts.");
}

QString SavedSignInNotice::noKeychainText()
{
    return QStringLiteral("No keyring found: your sign-in will not be remembered on this computer.");
}

SavedSignInNotice::SavedSignInNotice(KeychainManager *keychain, SessionSupervisor *session, QWidget *parent)
    : QWidget(parent)
    , m_keychain(keychain)
    , m_session(session)
    , m_text(new TokenLabel(QString(), &Palette::warnText, TypeScale::system(15), this))
    , m_retry(new CapsuleButton(QStringLiteral("Retry"), "arrow.clockwise"_sym, 14, 6, this))
{
    m_text->setWordWrap(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(new SymbolView("key"_sym, &Palette::orange, 14, this));
    // Stretch 0 here, with stretches on both outer sides, keeps the symbol, text and button
    // centred as one group.
    layout->addWidget(m_text, 0);
    layout->addWidget(m_retry);
    layout->addStretch(1);

    connect(m_retry, &CapsuleButton::clicked, this, [this] {
        if (m_session)
            launch(m_session->retryStoredSession(), this);
    });
    if (m_keychain)
        connect(m_keychain, &KeychainManager::readProblemChanged, this, &SavedSignInNotice::refresh);
    refresh();
}

QString SavedSignInNotice::text() const
{
    // Returns empty while hidden, so a caller cannot pick up a message left over from an earlier
    // problem.
    return isHidden() ? QString() : m_text->text();
}

void SavedSignInNotice::refresh()
{
    // A null or destroyed keychain counts as no problem, which hides the notice.
    const auto problem = m_keychain ? m_keychain->readProblem() : KeychainManager::ReadProblem::None;
    switch (problem) {
    case KeychainManager::ReadProblem::None:
        // The label keeps its previous text in this case, but the widget is hidden below and
        // text() returns empty, so the old text never shows.
        break;
    case KeychainManager::ReadProblem::Unreadable:
        m_text->setText(unreadableText());
        break;
    case KeychainManager::ReadProblem::NoKeychain:
        m_text->setText(noKeychainText());
        break;
    case KeychainManager::ReadProblem::NotRemoved:
        // Chooses the longer warning when the removal mark also failed to save. m_keychain is
        // non-null here, because a null keychain yields None above.
        m_text->setText(m_keychain->removalMarkNotSaved() ? notRemovedNotMarkedText() : notRemovedText());
        break;
    }
    setVisible(problem != KeychainManager::ReadProblem::None);
}

} // namespace vantrel
