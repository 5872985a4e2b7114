#include "ui/main/ContentView.h"

#include "app/HotkeyManager.h"

#include "account/AuthContext.h"
#include "account/SessionSupervisor.h"
#include "app/AccessibilityService.h"
#include "billing/AnalyticsClient.h"
#include "core/Console.h"
#include "core/Launch.h"
#include "core/Log.h"
#include "core/platform/SystemEvents.h"
#include "shortcuts/ActionCounters.h"
#include "shortcuts/CloudShortcutStoreV2.h"
#include "ui/design/Announcement.h"
#include "ui/design/CompactButton.h"
#include "ui/design/IconButton.h"
#include "ui/design/ListInPage.h"
#include "ui/design/Palette.h"
#include "ui/design/PrimaryButton.h"
#include "ui/design/ResponsiveLayout.h"
#include "ui/history/PromptHistoryWindowController.h"
#include "ui/main/AddShortcutView.h"
#include "ui/main/ChipButton.h"
#include "ui/main/CounterCard.h"
#include "ui/main/MainHeader.h"
#include "ui/main/MainToolbar.h"
#include "ui/main/ShortcutListView.h"
#include "ui/main/ShortcutTable.h"
#include "ui/main/SyncErrorBanner.h"
#include "ui/main/SyncIndicator.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QListView>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

namespace vantrel {

namespace {
// The shortcut card shows its titles and a few rows at the least.
constexpr int tableMinimumHeight = 160;
}

ContentView::ContentView(const MainWindowServices &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    // Narrower than this, the header wraps and the window scrolls sideways; lower than the
    // controls and a few rows of shortcuts (the layout's own minimum), it scrolls down
    // (RootView), so a small screen reaches every control.
    setMinimumWidth(600);
    buildLayout();
    connectStore();
    showStoreState();
    m_table->setShortcuts(filteredShortcuts());
    m_activeCounter->setValue(activeCount(m_services.store->shortcuts()));
}

ContentView::~ContentView() = default;

void ContentView::buildLayout()
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(20);

    m_header = new MainHeader(this);
    column->addWidget(m_header);
    if (m_services.makeGracePeriodBanner)
        if (QWidget *banner = m_services.makeGracePeriodBanner(this))
            column->addWidget(banner);
    if (m_services.makeOfflineBanner)
        if (QWidget *banner = m_services.makeOfflineBanner(this))
            column->addWidget(banner);
    if (m_services.makeSignInNotKeptBanner)
        if (QWidget *banner = m_services.makeSignInNotKeptBanner(this))
            column->addWidget(banner);

    auto *metrics = new QHBoxLayout;
    metrics->setSpacing(20);
    m_activeCounter = new CounterCard("rectangle.stack.badge.plus"_sym, tr("Active Shortcuts"), this);
    m_todayCounter = new CounterCard("bolt.fill"_sym, tr("Actions Today"), this);
    metrics->addWidget(m_activeCounter, 1);
    metrics->addWidget(m_todayCounter, 1);
    column->addLayout(metrics);

    m_toolbar = new MainToolbar(this);
    column->addWidget(m_toolbar);
    m_syncBanner = new SyncErrorBanner(this);
    m_syncBanner->hide();
    column->addWidget(m_syncBanner);
    m_announcement = new Announcement(this);
    m_table = new ShortcutTable(this);
    column->addWidget(m_table, 1);
    // In a window too low for the page (RootView scrolls it) the list lies in it whole.
    new ListInPage(m_table, m_table->view(), tableMinimumHeight);
    responsivePadding(this, 20, 10);

    // The mark says it tries the sync again: it asks the store for what Retry asks for, so a
    // refused change is sent again rather than read away. Bound: a press sends each refused
    // change at most once and reads once (nothing while that change is under way), and nothing
    // that reacts to the outcome (the banner, the mark, the session's restoration) presses again.
    connect(m_header->syncIndicator(), &SyncIndicator::clicked, this, [this] {
        if (m_header->syncIndicator()->state() == SyncIndicator::State::Error) {
            // Only while the application holds a window the user works in.
            if (!QApplication::activeWindow())
                return;
        } else {
            Console::line(QStringLiteral("🔄 [ContentView] Manual refresh triggered by user"));
        }
        retry();
    });
    connect(m_header->settingsButton(), &IconButton::clicked, this, &ContentView::openSettings);
    connect(m_header->addButton(), &PrimaryButton::clicked, this, &ContentView::addShortcut);
    connect(m_header->historyButton(), &CompactButton::clicked, this, &ContentView::openPromptHistoryWindow);
    connect(m_toolbar->accessibilityChip(), &ChipButton::clicked, this, [this] { m_services.accessibility->openAccessibilityPreferences(); });
    connect(m_toolbar->recheckButton(), &IconButton::clicked, this, [this] {
        Console::line(QStringLiteral("ContentView: Refresh button clicked"));
        m_services.accessibility->refreshAccessibilityStatus();
    });
    connect(m_toolbar->refreshButton(), &ChipButton::clicked, this, &ContentView::refreshShortcuts);
    connect(m_syncBanner->retryButton(), &CompactButton::clicked, this, &ContentView::retry);
    connect(m_syncBanner->reauthenticateButton(), &CompactButton::clicked, this, [this] { m_services.auth->forceReAuthentication(); });
    connect(m_table, &ShortcutTable::editRequested, this, &ContentView::editShortcut);
    connect(m_table, &ShortcutTable::deleteRequested, this, &ContentView::deleteShortcut);
    connect(m_table, &ShortcutTable::logsRequested, this, &ContentView::showLogs);
}

void ContentView::connectStore()
{
    CloudShortcutStoreV2 *store = m_services.store;
    connect(store, &CloudShortcutStoreV2::shortcutsChanged, this, &ContentView::shortcutsChanged);
    connect(store, &CloudShortcutStoreV2::isLoadingChanged, this, &ContentView::showStoreState);
    connect(store, &CloudShortcutStoreV2::syncErrorChanged, this, &ContentView::showStoreState);
    connect(store, &CloudShortcutStoreV2::lastSyncTimeChanged, this, &ContentView::showStoreState);
    connect(store, &CloudShortcutStoreV2::userRequestFailed, this, &ContentView::tellFailure);
    connect(m_services.accessibility, &AccessibilityService::isAccessibilityGrantedChanged, m_toolbar,
            &MainToolbar::setAccessibilityGranted);
    m_toolbar->setAccessibilityGranted(m_services.accessibility->isAccessibilityGranted());
}

void ContentView::showStoreState()
{
    const CloudShortcutStoreV2 *store = m_services.store;
    m_header->syncIndicator()->setSyncState(store->isLoading(), store->syncError(), store->lastSyncTime());
    const std::optional<QString> error = store->syncError();
    m_syncBanner->setVisible(error.has_value());
    if (error)
        m_syncBanner->setText(*error);
}

void ContentView::shortcutsChanged()
{
    m_table->setShortcuts(filteredShortcuts());
    m_activeCounter->setValue(activeCount(m_services.store->shortcuts()));
    Console::line(QStringLiteral("🔄 [ContentView] Shortcuts changed, re-registering hotkeys"));
    registerAllHotkeys();
}

int ContentView::activeCount(const QList<Shortcut> &shortcuts)
{
    return int(std::count_if(shortcuts.cbegin(), shortcuts.cend(), [](const Shortcut &s) { return !s.llmModel.isEmpty(); }));
}

QList<Shortcut> ContentView::filteredShortcuts() const
{
    const QList<Shortcut> all = m_services.store->shortcuts();
    QString trimmed = m_searchText;
    while (!trimmed.isEmpty() && (trimmed.front() == QLatin1Char(' ') || trimmed.front() == QLatin1Char('\t')))
        trimmed.remove(0, 1);
    while (!trimmed.isEmpty() && (trimmed.back() == QLatin1Char(' ') || trimmed.back() == QLatin1Char('\t')))
        trimmed.chop(1);
    if (trimmed.isEmpty())
        return all;
    const QString needle = m_searchText.toLower();
    QList<Shortcut> out;
    for (const Shortcut &s : all)
        if (s.name.toLower().contains(needle) || s.promptTemplate.toLower().contains(needle) || s.llmModel.toLower().contains(needle))
            out.append(s);
    return out;
}

void ContentView::setSearchText(const QString &text)
{
    m_searchText = text;
    m_table->setShortcuts(filteredShortcuts());
}

// Actions ----------------------------------------------------------------------------------

void ContentView::addShortcut()
{
    m_editingShortcut.reset();
    openEditor(std::nullopt);
}

void ContentView::editShortcut(const Shortcut &shortcut)
{
    m_editingShortcut = shortcut;
    openEditor(shortcut);
}

void ContentView::openEditor(const std::optional<Shortcut> &shortcut)
{
    if (m_editor)
        return;
    auto *editor = new AddShortcutView(m_services, shortcut, m_services.store->shortcuts(), this);
    m_editor = editor;
    connect(editor, &AddShortcutView::saved, this, [this](const Shortcut &saved) {
        if (m_editingShortcut)
            saveEdited(saved);
        else
            saveNew(saved);
    });
    // The editor going away: the hot keys are registered anew and the next opening starts
    // from an empty form.
    connect(editor, &QDialog::finished, this, [this] {
        m_editingShortcut.reset();
        registerAllHotkeys();
    });
    editor->open();
}

void ContentView::saveEdited(const Shortcut &shortcut)
{
    m_services.store->updateShortcut(shortcut);
    if (m_editor)
        m_editor->close();
    Console::line(QStringLiteral("🔄 [ContentView] Auto-refresh after updating shortcut"));
    reloadAfterChange();
}

void ContentView::saveNew(const Shortcut &shortcut)
{
    m_services.store->addShortcut(shortcut);
    if (m_editor)
        m_editor->close();
    Console::line(QStringLiteral("🔄 [ContentView] Auto-refresh after adding new shortcut"));
    reloadAfterChange();
}

void ContentView::deleteShortcut(const Shortcut &shortcut)
{
    const QList<Shortcut> list = m_services.store->shortcuts();
    const auto it = std::find_if(list.cbegin(), list.cend(), [&](const Shortcut &s) { return s.id == shortcut.id; });
    if (it == list.cend())
        return;
    m_services.store->deleteAt({int(it - list.cbegin())});
    registerAllHotkeys();
    Console::line(QStringLiteral("🔄 [ContentView] Auto-refresh after deleting shortcut"));
    reloadAfterChange();
}

void ContentView::showLogs(const Shortcut &shortcut)
{
    if (m_logsSheet || !m_services.makeUsageLogSheet)
        return;
    qCDebug(Log::ui(), "Showing logs sheet true");
    qCDebug(Log::ui(), "Presenting logs for %s", qUtf8Printable(Log::priv(shortcut.name)));
    QDialog *sheet = m_services.makeUsageLogSheet(shortcut, this);
    m_logsSheet = sheet;
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void ContentView::openSettings()
{
    if (m_settingsSheet || !m_services.makeSettingsSheet)
        return;
    QDialog *sheet = m_services.makeSettingsSheet(this);
    m_settingsSheet = sheet;
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void ContentView::openPromptHistoryWindow()
{
    // An open history window comes to the front instead of a second one opening.
    if (m_showingPromptHistory && m_historyController) {
        m_historyController->show();
        return;
    }
    m_showingPromptHistory = true;
    // The window goes with the main window's content (a sign-out closes it).
    auto *controller = new PromptHistoryWindowController(m_services.history, this);
    m_historyController = controller;
    connect(controller, &PromptHistoryWindowController::windowClosed, this, [this, controller] {
        if (m_historyController == controller)
            m_showingPromptHistory = false;
        controller->deleteLater();
    });
    controller->show();
}

void ContentView::refreshShortcuts()
{
    launch(m_services.store->refreshShortcuts(CloudShortcutStoreV2::Reload::Asked), this);
}

void ContentView::retry()
{
    launch(m_services.store->retry(), this);
}

void ContentView::reloadAfterChange()
{
    launch(m_services.store->refreshShortcuts(CloudShortcutStoreV2::Reload::AfterChange), this);
}

void ContentView::tellFailure(const QString &text)
{
    // A hidden window's notification reaches no one: it is said when the window is back.
    if (!isVisible()) {
        m_untold = text;
        return;
    }
    m_untold.reset();
    m_announcement->say(text);
}

void ContentView::tellWhatCameWhileAway()
{
    if (!m_untold)
        return;
    // A reader that takes the window's activation drops what started showing before it: said once
    // the window is active (event), or when it has not become active within the patience.
    if (window()->isActiveWindow())
        QTimer::singleShot(0, this, &ContentView::sayUntold);
    else
        QTimer::singleShot(m_services.untoldPatience, this, &ContentView::sayUntold);
}

void ContentView::sayUntold()
{
    if (!m_untold || !isVisible())
        return;
    const QString text = *std::exchange(m_untold, std::nullopt);
    // Only while it is still the failure on show.
    if (m_services.store->syncError() == text)
        m_announcement->say(text);
}

void ContentView::registerAllHotkeys()
{
    Console::line(QStringLiteral("[ContentView] registerAllHotkeys called with %1 shortcuts").arg(m_services.store->shortcuts().size()));
    qCInfo(Log::app(), "Registering all hotkeys…");
    if (m_services.hotkeys)
        m_services.hotkeys->requestRegistration();
}

QCoro::Task<void> ContentView::loadExecutionStats()
{
    QPointer<ContentView> self(this);
    std::optional<qint64> today;
    QString failure;
    try {
        const AnalyticsClient::ExecutionStats stats = co_await m_services.analytics->getExecutionStats();
        today = stats.shortcutsExecutedToday;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (!self)
        co_return;
    if (!today) {
        qCCritical(Log::ui(), "Analytics failed, using local fallback: %s", qUtf8Printable(Log::priv(failure)));
        today = m_services.counters ? m_services.counters->actionsToday() : 0;
    }
    m_shortcutsExecutedToday = *today;
    m_todayCounter->setValue(*today);
}

// Life cycle -------------------------------------------------------------------------------

void ContentView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown && window()->isVisible()) {
        m_shown = true;
        appeared();
    }
}

bool ContentView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // The window's activation reaches the widgets inside it as WindowActivate; ActivationChange
    // goes to the window alone.
    if (event->type() == QEvent::WindowActivate && m_untold && isVisible())
        QTimer::singleShot(0, this, &ContentView::sayUntold);
    return handled;
}

void ContentView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Minimising is a spontaneous hide: the window has not gone away.
    if (m_shown && !event->spontaneous()) {
        m_shown = false;
        disappeared();
    }
}

void ContentView::appeared()
{
    tellWhatCameWhileAway();
    launch(appearTask(), this);
    if (m_services.systemEvents)
        m_activation = connect(m_services.systemEvents, &platform::SystemEvents::becameActive, this, [this] {
            Console::line(QStringLiteral("🔄 [ContentView] Auto-refresh on app becoming active"));
            launch(activationTask(), this);
        });
    if (m_services.session)
        m_signInNeeded = connect(m_services.session, &SessionSupervisor::signInNeeded, this, [] {
            Console::line(QStringLiteral("🔄 [ContentView] Sign-in required notification received"));
        });
    m_services.accessibility->startMonitoring();
}

void ContentView::disappeared()
{
    qCInfo(Log::ui(), "App disappearing; saving shortcuts");
    // The hot keys stay registered: the window closes routinely while the application goes on
    // in the tray, and its shortcuts must keep working.
    m_services.accessibility->stopMonitoring();
    disconnect(m_activation);
    disconnect(m_signInNeeded);
}

QCoro::Task<void> ContentView::appearTask()
{
    QPointer<ContentView> self(this);
    co_await m_services.store->refreshShortcuts();
    if (!self)
        co_return;
    registerAllHotkeys();
    co_await loadExecutionStats();
}

QCoro::Task<void> ContentView::activationTask()
{
    QPointer<ContentView> self(this);
    co_await m_services.store->refreshShortcuts();
    if (!self)
        co_return;
    co_await loadExecutionStats();
}

} // namespace vantrel
