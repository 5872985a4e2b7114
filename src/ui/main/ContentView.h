#pragma once

#include "shortcuts/Shortcut.h"
#include "ui/history/PromptHistoryViewV2.h"
#include "ui/history/PromptHistoryWindowController.h"
#include "ui/main/AddShortcutView.h"
#include "ui/main/MainWindowServices.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <optional>

#include <QDialog>

namespace vantrel {

class Announcement;
class CounterCard;
class MainHeader;
class MainToolbar;
class ShortcutTable;
class SyncErrorBanner;

// The main window's content while a user is signed in: the header, the counters, the tool
// row, the sync-error strip and the shortcut table. It shows the store's list and starts the
// store's operations; the store owns every shortcut and every failure text. A change of the
// list asks the hot-key manager for a new registration, and the registrar registers the hot
// keys anew.
class ContentView : public QWidget
{
    Q_OBJECT
public:
    explicit ContentView(const MainWindowServices &services, QWidget *parent = nullptr);
    ~ContentView() override;

    // The store's list, narrowed by the search text (name, prompt or model, any case).
    QList<Shortcut> filteredShortcuts() const;
    void setSearchText(const QString &text);
    qint64 shortcutsExecutedToday() const { return m_shortcutsExecutedToday; }
    std::optional<Shortcut> editingShortcut() const { return m_editingShortcut; }

    // Actions of the header, the tool row and the rows.
    void addShortcut();
    void editShortcut(const Shortcut &shortcut);
    void deleteShortcut(const Shortcut &shortcut);
    void showLogs(const Shortcut &shortcut);
    void openSettings();
    void openPromptHistoryWindow();
    // The refresh control: a reload the user asked for.
    void refreshShortcuts();
    // The banner's Retry and the sync mark: what the store's retry() does for what waits to be
    // sent (and a reload when nothing does).
    void retry();
    void registerAllHotkeys();
    QCoro::Task<void> loadExecutionStats();

    MainHeader *header() const { return m_header; }
    MainToolbar *toolbar() const { return m_toolbar; }
    ShortcutTable *table() const { return m_table; }
    SyncErrorBanner *syncBanner() const { return m_syncBanner; }
    // Says the failure that answers the user's own press, as the banner starts showing it: a
    // screen reader says nothing of a banner that appears.
    Announcement *announcement() const { return m_announcement; }
    CounterCard *activeCounter() const { return m_activeCounter; }
    CounterCard *todayCounter() const { return m_todayCounter; }
    AddShortcutView *editor() const { return m_editor; }
    QDialog *settingsSheet() const { return m_settingsSheet; }
    QDialog *logsSheet() const { return m_logsSheet; }
    PromptHistoryWindowController *historyController() const { return m_historyController; }
    bool isShowingPromptHistory() const { return m_showingPromptHistory; }

    // Shortcuts whose model is set, over the store's whole list.
    static int activeCount(const QList<Shortcut> &shortcuts);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildLayout();
    void connectStore();
    void showStoreState();
    void shortcutsChanged();
    void openEditor(const std::optional<Shortcut> &shortcut);
    void saveEdited(const Shortcut &shortcut);
    void saveNew(const Shortcut &shortcut);
    void reloadAfterChange();
    // A failure in answer to the user's press is said as the banner shows it; one that came while
    // the window was hidden is said once when the window is next shown.
    void tellFailure(const QString &text);
    void tellWhatCameWhileAway();
    void sayUntold();
    void appeared();
    void disappeared();
    QCoro::Task<void> appearTask();
    QCoro::Task<void> activationTask();

    MainWindowServices m_services;
    MainHeader *m_header = nullptr;
    CounterCard *m_activeCounter = nullptr;
    CounterCard *m_todayCounter = nullptr;
    MainToolbar *m_toolbar = nullptr;
    SyncErrorBanner *m_syncBanner = nullptr;
    Announcement *m_announcement = nullptr;
    ShortcutTable *m_table = nullptr;

    QString m_searchText;
    std::optional<Shortcut> m_editingShortcut;
    qint64 m_shortcutsExecutedToday = 0;
    bool m_showingPromptHistory = false;
    bool m_shown = false;
    std::optional<QString> m_untold;
    QPointer<AddShortcutView> m_editor;
    QPointer<QDialog> m_settingsSheet;
    QPointer<QDialog> m_logsSheet;
    QPointer<PromptHistoryWindowController> m_historyController;
    QMetaObject::Connection m_activation;
    QMetaObject::Connection m_signInNeeded;
};

} // namespace vantrel
