#pragma once

#include "billing/BillingV3Records.h"
#include "ui/account/SettingsCard.h"

#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

class QAbstractButton;

namespace vantrel {

class CompactButton;
class PlanStatusRow;

// The three credit pools, the active plans and a link to the web dashboard; while nothing
// could be loaded, a note that billing is unavailable and "Retry".
class ModernCreditsCard : public SettingsCard
{
    Q_OBJECT
public:
    using Retry = std::function<QCoro::Task<void>()>;

    ModernCreditsCard(Retry onRetry, QUrl webAppDashboard, QWidget *parent = nullptr);

    void setState(const std::optional<billingv3::WalletStatusV3> &wallet, bool isLoading);

    enum class Shown { Loading, Wallet, BillingError };
    Shown shown() const { return m_shown; }
    bool isRetrying() const { return m_retrying; }
    CompactButton *retryButton() const { return m_retry; }
    QList<PlanStatusRow *> planRows() const;
    QStringList poolAmounts() const;
    QAbstractButton *dashboardButton() const { return m_dashboard; }

private:
    void retry();
    void showRetrying();

    Retry m_onRetry;
    QUrl m_webAppDashboard;
    Shown m_shown = Shown::Loading;
    bool m_retrying = false;
    QWidget *m_content = nullptr;
    CompactButton *m_retry = nullptr;
    QWidget *m_retrySpinner = nullptr;
    QAbstractButton *m_dashboard = nullptr;
};

} // namespace vantrel
