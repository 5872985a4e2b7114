/*
 * Shows two cards of label–value rows: app version, build and platform, then the shortcut count
 * and two execution counts. Every row is recorded in m_rows, and rows added with canLoad set are
 * the ones showStats() fills from m_today and m_total. On the first show it starts
 * loadExecutionStats(), which asks the analytics service and, on any failure, falls back to the
 * local counters. It then updates the rows and emits statsLoaded.
 */
#include "ui/account/ModernGeneralTabView.h"

#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "billing/AnalyticsClient.h"
#include "core/Console.h"
#include "core/Error.h"
#include "core/Launch.h"
#include "core/Log.h"
#include "shortcuts/ActionCounters.h"
#include "ui/account/ModernInfoRow.h"
#include "ui/account/SettingsCard.h"
#include "ui/design/Palette.h"

#include <QPointer>
#include <QVBoxLayout>

namespace vantrel {

namespace {
// The statistics were the settings sheet's to load before it had tabs: they keep its name.
const QString settingsSheetTag = QStringLiteral("[ModernSettingsView] ");
}

ModernGeneralTabView::ModernGeneralTabView(const SettingsServices &services, int shortcutCount, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    auto *app = new SettingsCard("info.circle.fill"_sym, &Palette::blue, QStringLiteral("App Information"), 12, this);
    // An empty version or build string is shown as "Unknown".
    addRow(app, QStringLiteral("Version:"), services.version.isEmpty() ? QStringLiteral("Unknown") : services.version, false);
    addRow(app, QStringLiteral("Build:"), services.buildNumber.isEmpty() ? QStringLiteral("Unknown") : services.buildNumber, false);
    addRow(app, QStringLiteral("Platform:"), QStringLiteral("Linux"), false);
    auto *shortcuts = new SettingsCard("keyboard.fill"_sym, &Palette::green, QStringLiteral("Shortcuts"), 12, this);
    addRow(shortcuts, QStringLiteral("Total Shortcuts:"), QString::number(shortcutCount), false);
    // The two execution rows start at "0" and are the only rows showStats() rewrites.
    addRow(shortcuts, QStringLiteral("Shortcuts Executed Today:"), QStringLiteral("0"), true);
    addRow(shortcuts, QStringLiteral("Total Shortcuts Executed:"), QStringLiteral("0"), true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    layout->addWidget(app);
    layout->addWidget(shortcuts);
    layout->addStretch(1);
    // Fills the count rows from the current counts and loading flag before any load has run.
    showStats();
}

void ModernGeneralTabView::addRow(SettingsCard *card, const QString &label, const QString &value, bool canLoad)
{
    auto *row = new ModernInfoRow(Symbol(), label, value, nullptr, nullptr, card);
    row->setContentsMargins(8, 0, 0, 0);
    card->body()->addWidget(row);
    m_rows.append(Row{label, row, canLoad});
}

QString ModernGeneralTabView::rowValue(const QString &label) const
{
    // The first row whose label matches wins; a row that is still loading, or a label that matches
    // no row, gives an empty string.
    for (const Row &row : m_rows)
        if (row.label == label)
            return row.row->isLoading() ? QString() : row.row->value();
    return {};
}

void ModernGeneralTabView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Stats load only on the first show; later shows keep the values already displayed.
    if (m_appeared)
        return;
    m_appeared = true;
    Console::line(QStringLiteral("🔍 ") + settingsSheetTag + QStringLiteral("Loading execution stats..."));
    m_isLoadingStats = true;
    showStats();
    launch(loadExecutionStats(), this);
}

QCoro::Task<void> ModernGeneralTabView::loadExecutionStats()
{
    // The guard tells whether the view was destroyed during the await, and the services are copied
    // so the coroutine reads nothing from the view before that check.
    QPointer<ModernGeneralTabView> self(this);
    const SettingsServices services = m_services;
    Console::line(QStringLiteral("🔍 ") + settingsSheetTag + QStringLiteral("Checking authentication status..."));
    const std::optional<FirebaseUser> user = services.session ? services.session->currentUser() : std::nullopt;
    Console::line(QStringLiteral("🔍 ") + settingsSheetTag + QStringLiteral("FirebaseAuthManager.currentUser: ")
                  + (user ? Log::priv(user->email) : QStringLiteral("nil")));
    Console::line(QStringLiteral("🔍 ") + settingsSheetTag + QStringLiteral("AuthContext.isAuthenticated: ")
                  + ((services.authContext && services.authContext->isAuthenticated()) ? QStringLiteral("true") : QStringLiteral("false")));
    std::optional<AnalyticsClient::ExecutionStats> stats;
    QString failure;
    try {
        // A missing analytics service is treated like a failed request, so it leads to the local
        // fallback below.
        if (!services.analytics)
            throw std::runtime_error("no analytics service");
        stats = co_await services.analytics->getExecutionStats();
        Console::line(QStringLiteral("🔍 ") + settingsSheetTag + QStringLiteral("Analytics API result: success"));
    } catch (...) {
        failure = errorText(std::current_exception());
        Console::line(QStringLiteral("🔍 ") + settingsSheetTag + QStringLiteral("Analytics API result: failure: ") + failure);
    }
    // If the view was destroyed while waiting, members must not be touched, so the coroutine stops
    // here.
    if (!self)
        co_return;
    if (stats) {
        Console::line(QStringLiteral("🔍 ") + settingsSheetTag + QStringLiteral("Analytics Success! Today: %1, Total: %2")
                          .arg(stats->shortcutsExecutedToday)
                          .arg(stats->totalShortcutsExecuted));
        m_today = stats->shortcutsExecutedToday;
        m_total = stats->totalShortcutsExecuted;
    } else {
        // Any failure shows the store's own counts, read once now.
        Console::line(QStringLiteral("❌ ") + settingsSheetTag + QStringLiteral("Analytics failed, using local fallback: ") + failure);
        // Missing counters count as zero for both values.
        m_today = services.counters ? services.counters->actionsToday() : 0;
        m_total = services.counters ? services.counters->totalActions() : 0;
        Console::line(QStringLiteral("🔍 ") + settingsSheetTag + QStringLiteral("Using local counter - Today: %1, Total: %2").arg(m_today).arg(m_total));
    }
    // The loading flag is cleared before showStats() so the rows leave their loading state, and
    // statsLoaded is emitted only after the rows show the final values.
    m_isLoadingStats = false;
    showStats();
    Q_EMIT statsLoaded();
}

void ModernGeneralTabView::showStats()
{
    for (Row &row : m_rows) {
        if (!row.counts)
            continue;
        // "Shortcuts Executed Today:" gets m_today; every other counting row, such as "Total
        // Shortcuts Executed:", gets m_total.
        row.row->setValue(QString::number(row.label == QLatin1String("Shortcuts Executed Today:") ? m_today : m_total));
        row.row->setLoading(m_isLoadingStats);
    }
}

} // namespace vantrel
