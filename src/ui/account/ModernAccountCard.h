#pragma once

#include "billing/BillingV3Records.h"
#include "ui/account/SettingsCard.h"

#include <optional>

namespace vantrel {

// Who is signed in and the credit total, a loading row while the profile loads, or "Not signed in".
class ModernAccountCard : public SettingsCard
{
    Q_OBJECT
public:
    explicit ModernAccountCard(QWidget *parent = nullptr);

    void setState(const std::optional<QString> &userEmail, bool isAuthenticated,
                  const std::optional<billingv3::WalletStatusV3> &wallet, bool isLoading);
    // The texts shown, top to bottom (for tests and pictures).
    QStringList shownTexts() const;

private:
    QWidget *m_content = nullptr;
};

} // namespace vantrel
