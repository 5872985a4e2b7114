/*
 * Shows the credits card in one of three states, chosen by setState, which throws away the
 * previous content widget and builds a new one. In the wallet state it shows three pool
 * indicators, any active plans and a dashboard button. In the billing-error state it shows a note
 * and a "Retry" button with a spinner stacked over it. Retry runs the caller's coroutine, and
 * m_retrying, shared by retry() and showRetrying(), keeps the button disabled and the spinner
 * shown until the coroutine ends.
 */
#include "ui/account/ModernCreditsCard.h"

#include "core/Launch.h"
#include "ui/UrlOpener.h"
#include "ui/account/CreditPoolIndicator.h"
#include "ui/account/LoadingRow.h"
#include "ui/account/PlanStatusRow.h"
#include "ui/account/SymbolView.h"
#include "ui/account/TintedButton.h"
#include "ui/design/CompactButton.h"
#include "ui/design/Palette.h"
#include "ui/design/Spinner.h"
#include "ui/design/TypeScale.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace vantrel {

namespace {
// Catching every exception here keeps a failed retry from escaping the coroutine, so the
// completion handler in retry() still clears the retrying flag.
QCoro::Task<void> runRetry(ModernCreditsCard::Retry retry)
{
    try {
        co_await retry();
    } catch (...) {
        // The profile tab's wallet load reports its own failures.
    }
}
}

ModernCreditsCard::ModernCreditsCard(Retry onRetry, QUrl webAppDashboard, QWidget *parent)
    : SettingsCard("creditcard.fill"_sym, &Palette::green, QStringLiteral("Credits & Plans"), 16, parent)
    , m_onRetry(std::move(onRetry))
    , m_webAppDashboard(std::move(webAppDashboard))
{
    // Starts in the loading state until the first real setState arrives.
    setState(std::nullopt, true);
}

void ModernCreditsCard::setState(const std::optional<billingv3::WalletStatusV3> &wallet, bool isLoading)
{
    delete m_content;
    // These widgets die with the old content, so the pointers are cleared first; otherwise
    // showRetrying() or the accessors would use deleted objects.
    m_retry = nullptr;
    m_retrySpinner = nullptr;
    m_dashboard = nullptr;
    m_content = new QWidget(this);
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Loading takes precedence over a wallet: setState(wallet, true) shows only the loading row.
    if (isLoading) {
        m_shown = Shown::Loading;
        layout->addWidget(new LoadingRow(QStringLiteral("Loading credits information..."), m_content));
    } else if (wallet) {
        m_shown = Shown::Wallet;
        auto *pools = new QHBoxLayout;
        pools->setSpacing(16);
        pools->addWidget(new CreditPoolIndicator(QStringLiteral("Monthly"), wallet->monthly_pool, &Palette::blue, m_content));
        pools->addWidget(new CreditPoolIndicator(QStringLiteral("Yearly"), wallet->yearly_pool, &Palette::purple, m_content));
        pools->addWidget(new CreditPoolIndicator(QStringLiteral("Permanent"), wallet->permanent_pool, &Palette::green, m_content));
        layout->addLayout(pools);
        // With no active plans, neither the heading nor any plan rows appear.
        if (!wallet->active_plans.isEmpty()) {
            auto *plans = new QVBoxLayout;
            plans->setSpacing(8);
            plans->addWidget(new TokenLabel(QStringLiteral("Active Plans"), &Palette::textPrimary, TypeScale::headline(), m_content));
            for (const billingv3::ActivePlan &plan : wallet->active_plans)
                plans->addWidget(new PlanStatusRow(plan, m_content));
            layout->addLayout(plans);
        }
        m_dashboard = new TintedButton(QStringLiteral("View Details & Manage Plans"), "eye.fill"_sym, &Palette::accent,
                                       TypeScale::system(14, QFont::Medium), QMargins(16, 10, 16, 10), 8, m_content);
        connect(m_dashboard, &QAbstractButton::clicked, this, [this] {
            // A dashboard address that is not valid makes the button do nothing.
            if (m_webAppDashboard.isValid())
                UrlOpener::open(m_webAppDashboard);
        });
        layout->addWidget(m_dashboard, 0, Qt::AlignHCenter);
    } else {
        m_shown = Shown::BillingError;
        layout->setContentsMargins(0, 8, 0, 8);
        auto *title = new TokenLabel(QStringLiteral("Unable to load billing information"), &Palette::textPrimary,
                                     TypeScale::headline(), m_content);
        auto *note = new TokenLabel(QStringLiteral("Your account is still active. Billing information may be temporarily unavailable."),
                                    &Palette::textSecondary, TypeScale::subheadline(), m_content);
        title->setAlignment(Qt::AlignCenter);
        note->setAlignment(Qt::AlignCenter);
        note->setWordWrap(true);
        m_retry = new CompactButton(QStringLiteral("Retry"), CompactButton::Kind::Bordered, m_content);
        // The spinner lies over the button's centre while a retry runs.
        auto *retryBox = new QWidget(m_content);
        // The button and the spinner share cell (0, 0), both centred, so the spinner sits on top
        // of the button.
        auto *stack = new QGridLayout(retryBox);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(m_retry, 0, 0, Qt::AlignCenter);
        m_retrySpinner = new Spinner(14, retryBox);
        stack->addWidget(m_retrySpinner, 0, 0, Qt::AlignCenter);
        connect(m_retry, &CompactButton::clicked, this, &ModernCreditsCard::retry);
        layout->addWidget(new SymbolView("exclamationmark.triangle"_sym, &Palette::orange, 24, m_content), 0, Qt::AlignHCenter);
        layout->addWidget(title);
        layout->addWidget(note);
        layout->addWidget(retryBox, 0, Qt::AlignHCenter);
        // Applies the current retrying flag to the freshly built button and spinner, so rebuilding
        // the error state mid-retry keeps the button disabled and the spinner shown.
        showRetrying();
    }
    body()->addWidget(m_content);
}

void ModernCreditsCard::retry()
{
    // Ignores presses while a retry is already running, and when no retry callback was given.
    if (m_retrying || !m_onRetry)
        return;
    m_retrying = true;
    showRetrying();
    // When the task finishes, the flag is cleared and showRetrying() updates whichever button and
    // spinner exist at that moment, which may belong to content rebuilt by setState in the
    // meantime.
    launch(runRetry(m_onRetry), this, [this] {
        m_retrying = false;
        showRetrying();
    });
}

void ModernCreditsCard::showRetrying()
{
    // Outside the error state both pointers are null, so this does nothing.
    if (m_retry)
        m_retry->setEnabled(!m_retrying);
    if (m_retrySpinner)
        m_retrySpinner->setVisible(m_retrying);
}

QList<PlanStatusRow *> ModernCreditsCard::planRows() const
{
    // Searches m_content recursively; outside the wallet state there are no plan rows and the list
    // is empty.
    return m_content->findChildren<PlanStatusRow *>();
}

QStringList ModernCreditsCard::poolAmounts() const
{
    QStringList amounts;
    // One amount per pool indicator, three in the wallet state and none otherwise.
    for (const CreditPoolIndicator *pool : m_content->findChildren<CreditPoolIndicator *>())
        amounts << pool->amountText();
    return amounts;
}

} // namespace vantrel
