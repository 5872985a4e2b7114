#pragma once

#include "core/AssignAndNotify.h"
#include "history/CreatePromptHistoryRequest.h"
#include "history/PromptHistoryFilters.h"
#include "history/PromptHistoryListResponse.h"
#include "history/PromptHistoryRecord.h"
#include "history/PromptHistoryRecordList.h"
#include "history/PromptHistoryStats.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <exception>
#include <optional>

namespace vantrel {

class APIClient;
class FirebaseAuthManager;

// The one access point to the signed-in user's server-side prompt history: lists it page by
// page under a filter and publishes what it holds; logs, hides and deletes records; fetches
// the statistics and the shortcuts that occur. Keeps nothing on disk.
class PromptHistoryManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(qint64 totalCount READ totalCount NOTIFY totalCountChanged)
public:
    PromptHistoryManager(APIClient *apiClient, FirebaseAuthManager *authManager);

    // Published state; every write notifies, also an equal one.
    const QList<PromptHistoryRecord> &records() const { return m_records.records(); }
    // The same records with each change told as what it was (a page appended, the list
    // replaced), for observers that follow the rows; recordsChanged() comes after either.
    const PromptHistoryRecordList &recordList() const { return m_records; }
    bool isLoading() const { return m_isLoading; }
    // What the last list request raised, as raised (not wrapped); null when none.
    std::exception_ptr error() const { return m_error; }
    std::optional<QString> errorDescription() const { return m_errorDescription; }
    bool hasMore() const { return m_hasMore; }
    qint64 totalCount() const { return m_totalCount; }
    const PromptHistoryFilters &currentFilters() const { return m_currentFilters; }

    // Never fail to the caller: the outcome lands in the published state.
    QCoro::Task<void> loadHistory(PromptHistoryFilters filters);
    QCoro::Task<void> loadMore();
    QCoro::Task<void> refresh();

    // These throw PromptHistoryError.
    QCoro::Task<QString> createRecord(CreatePromptHistoryRequest request);
    QCoro::Task<void> deleteRecord(QString id);
    QCoro::Task<void> removeRecord(PromptHistoryRecord record);
    QCoro::Task<void> deleteAllRecords();
    QCoro::Task<PromptHistoryStats> getStatistics();
    QCoro::Task<QStringList> getDistinctShortcuts();

    // Forgets the previous user's history in memory; sends nothing. Pages still in flight
    // are dropped when they arrive.
    void clearAllData();

    // Summaries over the records held.
    double currentSuccessRate() const;
    QString currentAverageDuration() const;
    double currentTotalCredits() const;

Q_SIGNALS:
    void recordsChanged();
    void isLoadingChanged(bool value);
    void errorChanged();
    void hasMoreChanged(bool value);
    void totalCountChanged(qint64 value);

private:
    QCoro::Task<PromptHistoryListResponse> fetchHistoryFromAPI(PromptHistoryFilters filters, std::optional<QString> cursor);
    QCoro::Task<void> dropRecord(QString id, bool hide);
    void requireSignIn() const;

    void setRecords(QList<PromptHistoryRecord> records);
    void appendRecords(const QList<PromptHistoryRecord> &page);
    void setIsLoading(bool value)
    {
        assignAndNotify(this, m_isLoading, value, &PromptHistoryManager::isLoadingChanged);
    }
    void setError(std::exception_ptr error, std::optional<QString> description);
    void setHasMore(bool value)
    {
        assignAndNotify(this, m_hasMore, value, &PromptHistoryManager::hasMoreChanged);
    }
    void setTotalCount(qint64 value)
    {
        assignAndNotify(this, m_totalCount, value, &PromptHistoryManager::totalCountChanged);
    }

    PromptHistoryRecordList m_records;
    bool m_isLoading = false;
    std::exception_ptr m_error;
    std::optional<QString> m_errorDescription;
    bool m_hasMore = false;
    qint64 m_totalCount = 0;
    APIClient *m_apiClient = nullptr;
    FirebaseAuthManager *m_authManager = nullptr;
    PromptHistoryFilters m_currentFilters;
    std::optional<QString> m_lastDoc;

    // Bumped by every list request and by whatever makes older answers stale (a clear, a
    // delete-all): only the newest list request may touch the published state.
    quint64 m_listGeneration = 0;
    // The generation of the list request started last: when its answer is stale only because
    // a delete-all overtook it, nothing newer will end the loading state, so it does.
    quint64 m_latestListRequest = 0;
    // Bumped by clearAllData(): answers to requests of the previous user change nothing.
    quint64 m_dataEpoch = 0;
};

} // namespace vantrel
