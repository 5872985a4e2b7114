#pragma once

#include "billing/UsageEventsClient.h"
#include "shortcuts/Shortcut.h"

#include <QDialog>
#include <QPointer>

#include <QCoroTask>

class QVBoxLayout;

namespace vantrel {

class CompactButton;
class IconButton;
class PageStack;
class TokenLabel;
class UsageEventRow;

// The usage log of one shortcut: a window-modal sheet listing that shortcut's usage events,
// newest first, a page at a time ("Load More" reads on). It opens loading; a failure shows its
// reason with "Retry"; no events shows an empty state.
//
//   auto *log = new UsageEventsView(appServices.content().usageEvents(), shortcut, mainWindow);
//   log->setAttribute(Qt::WA_DeleteOnClose);
//   log->open();
class UsageEventsView : public QDialog
{
    Q_OBJECT
public:
    UsageEventsView(UsageEventsClient *client, const Shortcut &shortcut, QWidget *parent = nullptr);

    enum class State { Loading, Error, Empty, List };
    State state() const { return m_state; }
    QList<UsageEventsClient::UsageEvent> events() const { return m_events; }
    bool hasMore() const { return m_hasMore; }
    QString title() const;
    QString countText() const;
    QString errorMessage() const { return m_errorMessage; }
    QString loadMoreErrorText() const;
    QList<UsageEventRow *> rows() const;
    CompactButton *retryButton() const { return m_retry; }
    CompactButton *loadMoreButton() const { return m_loadMore; }
    IconButton *closeButton() const { return m_close; }

    // Reads the first page again; "Retry" does this.
    void reload();
    // Reads on after the events shown; "Load More" does this.
    void loadMore();

    // The page size asked of the backend, and how many pages one load reads at most while
    // looking for this shortcut's events among the account's.
    static constexpr int pageSize = 50;
    static constexpr int pagesPerLoad = 10;

    // The text the sheet shows for a failed load.
    static QString failureText(const std::exception_ptr &error);

Q_SIGNALS:
    // A load ended (in the list, empty or error state).
    void loadFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> load(bool fromStart);
    void setState(State state);
    void appendRows(const QList<UsageEventsClient::UsageEvent> &events);

    QPointer<UsageEventsClient> m_client;
    Shortcut m_shortcut;
    State m_state = State::Loading;
    QList<UsageEventsClient::UsageEvent> m_events;
    QString m_errorMessage;
    qint64 m_offset = 0;
    bool m_hasMore = false;
    bool m_appeared = false;
    bool m_running = false;
    quint64 m_generation = 0;

    TokenLabel *m_title;
    TokenLabel *m_count;
    IconButton *m_close;
    PageStack *m_pages;
    TokenLabel *m_errorText;
    CompactButton *m_retry;
    QWidget *m_list;
    QVBoxLayout *m_rowsLayout;
    CompactButton *m_loadMore;
    // Why the last "Load More" failed; the events read before it stay listed above it.
    TokenLabel *m_loadMoreError;
};

} // namespace vantrel
