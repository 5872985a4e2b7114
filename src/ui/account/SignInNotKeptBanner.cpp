/*
 * Shows an orange banner while the keychain reports that this sign-in's session was not kept. Its
 * detail line switches when removalMarkNotSaved is also set. refresh() sets both the detail and
 * the visibility, and it runs at construction and on both keychain signals, because the two depend
 * on different keychain states. Without a keychain the banner stays hidden.
 */
#include "ui/account/SignInNotKeptBanner.h"

#include "account/KeychainManager.h"
#include "ui/account/SymbolView.h"
#include "ui/design/Palette.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vantrel {

QString SignInNotKeptBanner::titleText()
{
    return QStringLiteral("Your sign-in will not be remembered on this computer");
}

QString SignInNotKeptBanner::detailText()
{
    return QStringLiteral("The keyring did not save it. You will need to sign in again next time.");
}

QString SignInNotKeptBanner::detailNotMarkedText()
{
    return QStringLiteral("The keyring did not save it, and the settings could not be saved either: "
                          "the account saved before may be signed in when Vantrel starts.");
}

SignInNotKeptBanner::SignInNotKeptBanner(KeychainManager *keychain, QWidget *parent)
    : TintedBox(&Palette::orange, 8, parent)
    , m_keychain(keychain)
    , m_detail(new TokenLabel(detailText(), &Palette::textSecondary, TypeScale::caption2(), this))
{
    auto *detail = m_detail;
    detail->setWordWrap(true);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TokenLabel(titleText(), &Palette::warnText, TypeScale::weighted(TypeScale::caption(), QFont::Medium), this));
    texts->addWidget(detail);
    QHBoxLayout *layout = row();
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    layout->addWidget(new SymbolView("key"_sym, &Palette::orange, 18, this));
    // Stretch 1 gives the text column the spare width, so the wrapped detail line can grow.
    layout->addLayout(texts, 1);
    if (m_keychain) {
        connect(m_keychain, &KeychainManager::sessionNotKeptChanged, this, &SignInNotKeptBanner::refresh);
        connect(m_keychain, &KeychainManager::readProblemChanged, this, &SignInNotKeptBanner::refresh);
    }
    refresh();
}

QString SignInNotKeptBanner::shownDetail() const
{
    // Returns empty while hidden, so callers never read a detail that is not on screen.
    return isHidden() ? QString() : m_detail->text();
}

void SignInNotKeptBanner::refresh()
{
    // The detail is updated even while the banner is hidden, so it is already correct when the
    // banner appears.
    m_detail->setText(m_keychain && m_keychain->removalMarkNotSaved() ? detailNotMarkedText() : detailText());
    setVisible(m_keychain && m_keychain->sessionNotKept());
}

} // namespace vantrel
