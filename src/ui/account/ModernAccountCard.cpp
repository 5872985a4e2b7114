/*
 * Rebuilds the account card's content on every setState call by deleting the old content widget
 * and adding a new one. The new one is a loading row, the signed-in email with an optional credit
 * total, or a "Not signed in" label. shownTexts() then reads back whatever labels that content
 * holds.
 */
#include "ui/account/ModernAccountCard.h"

#include "ui/account/LoadingRow.h"
#include "ui/account/ModernInfoRow.h"
#include "ui/account/SettingsFormat.h"
#include "ui/design/Palette.h"
#include "ui/design/TypeScale.h"

#include <QLabel>

namespace vantrel {

ModernAccountCard::ModernAccountCard(QWidget *parent)
    : SettingsCard("person.circle.fill"_sym, &Palette::blue, QStringLiteral("Account Information"), 16, parent)
{
    // Starts in the loading state until the first real setState arrives.
    setState(std::nullopt, false, std::nullopt, true);
}

void ModernAccountCard::setState(const std::optional<QString> &userEmail, bool isAuthenticated,
                                 const std::optional<billingv3::WalletStatusV3> &wallet, bool isLoading)
{
    // On the first call m_content is null and the delete does nothing; after that, deleting the
    // old widget takes it out of the body layout before its replacement is added.
    delete m_content;
    // Loading takes precedence: setState(email, true, wallet, true) shows only the loading row.
    if (isLoading) {
        m_content = new LoadingRow(QStringLiteral("Loading account information..."), this);
    } else if (isAuthenticated) {
        m_content = new QWidget(this);
        auto *rows = new QVBoxLayout(m_content);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(12);
        // A signed-in user without a known email is shown as "Unknown".
        rows->addWidget(new ModernInfoRow("envelope.fill"_sym, QStringLiteral("Email"), userEmail.value_or(QStringLiteral("Unknown")),
                                          &Palette::blue, nullptr, m_content));
        // Without a wallet, only the email row appears.
        if (wallet)
            rows->addWidget(new ModernInfoRow("creditcard.fill"_sym, QStringLiteral("Total Credits"),
                                              SettingsFormat::count(wallet->total_credits), &Palette::green, &Palette::green, m_content));
    } else {
        m_content = new TokenLabel(QStringLiteral("Not signed in"), &Palette::textSecondary, TypeScale::subheadline(), this);
    }
    body()->addWidget(m_content);
}

QStringList ModernAccountCard::shownTexts() const
{
    QStringList texts;
    for (const QLabel *label : m_content->findChildren<QLabel *>())
        texts << label->text();
    // findChildren does not include m_content itself, so this picks up the text when the content
    // is a single label, as in the "Not signed in" case.
    if (const auto *own = qobject_cast<const QLabel *>(m_content))
        texts << own->text();
    return texts;
}

} // namespace vantrel
