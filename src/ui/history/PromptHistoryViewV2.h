#pragma once

#include "history/PromptHistoryRecord.h"
#include "ui/history/PromptHistoryDetailView.h"
#include "ui/history/PromptHistoryStatsView.h"
#include "ui/history/PromptHistoryWindowServices.h"

#include <QPointer>
#include <QWidget>

#include <optional>


namespace vantrel {

class DropShadow;
class EmptyStateView;
class ErrorView;
class LoadingView;
class PageStack;
class PromptHistoryFilterBar;
class PromptHistoryHeader;
class PromptHistoryTableModel;
class PromptHistoryTableView;

// The content of the history window: header with totals, search and date filter, then the
// runs (or the error, empty or loading state in their place), and a bottom bar. Choosing a
// run lays its details over the view; Escape takes them away. Every run, count and page is
// the history service's; the view holds only the user's choices and what is open.
class PromptHistoryViewV2 : public QWidget
{
    Q_OBJECT
public:
    explicit PromptHistoryViewV2(const PromptHistoryWindowServices &services, QWidget *parent = nullptr);
    ~PromptHistoryViewV2() override;

    PromptHistoryHeader *header() const { return m_header; }
    PromptHistoryFilterBar *filterBar() const { return m_filterBar; }
    PromptHistoryTableView *table() const { return m_table; }
    PromptHistoryTableModel *tableModel() const { return m_model; }
    ErrorView *errorView() const { return m_error; }
    EmptyStateView *emptyView() const { return m_empty; }
    LoadingView *loadingView() const { return m_loading; }
    // Which of the four takes the content area now.
    QWidget *currentContent() const;
    PromptHistoryDetailView *detailView() const { return m_detail; }
    bool isShowingDetail() const { return m_detail != nullptr; }
    PromptHistoryStatsView *statisticsSheet() const { return m_stats; }
    QWidget *closeButton() const { return m_closeButton; }

    // The user's filter actions: the first page for the choices made, or for the first choices.
    void applyFilters();
    void resetFilters();
    void showDetail(const QString &recordId);
    void closeDetail();
    PromptHistoryStatsView *openStatistics();

Q_SIGNALS:
    // The "Close" button: the window's owner closes the window.
    void closeRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QDateTime localNow() const;
    void refreshDataOnAppear();
    void updateContent();
    void updateHeader();
    void removeRecord(const QString &id);
    void placeDetail();

    PromptHistoryWindowServices m_services;
    PromptHistoryHeader *m_header;
    PromptHistoryFilterBar *m_filterBar;
    PageStack *m_pages;
    ErrorView *m_error;
    EmptyStateView *m_empty;
    LoadingView *m_loading;
    PromptHistoryTableView *m_table;
    PromptHistoryTableModel *m_model;
    QWidget *m_bottomBar;
    QWidget *m_closeButton;
    QWidget *m_scrim = nullptr;
    QPointer<PromptHistoryDetailView> m_detail;
    DropShadow *m_detailShadow = nullptr;
    QPointer<PromptHistoryStatsView> m_stats;
    std::optional<PromptHistoryRecord> m_selectedRecord;
    QStringList m_availableShortcuts;
};

} // namespace vantrel
