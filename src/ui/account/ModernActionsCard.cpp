/*
 * Puts a single full-width "Sign Out" button on the card and forwards its click as
 * signOutRequested.
 */
#include "ui/account/ModernActionsCard.h"

#include "ui/account/TintedButton.h"
#include "ui/design/Palette.h"
#include "ui/design/TypeScale.h"

namespace vantrel {

ModernActionsCard::ModernActionsCard(QWidget *parent)
    : SettingsCard("gear.circle.fill"_sym, &Palette::orange, QStringLiteral("Account Actions"), 16, parent)
    , m_signOut(new TintedButton(QStringLiteral("Sign Out"), "arrow.right.square.fill"_sym, &Palette::orange,
                                 TypeScale::system(15, QFont::Medium), QMargins(16, 11, 16, 11), 8, this))
{
    // An expanding width lets the button span the card, while its height stays fixed.
    m_signOut->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The click is passed straight on as signOutRequested, with no confirmation step in between.
    connect(m_signOut, &QAbstractButton::clicked, this, &ModernActionsCard::signOutRequested);
    body()->addWidget(m_signOut);
}

} // namespace vantrel
