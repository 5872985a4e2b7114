/*
 * Turns the app's history requests into calls on one backend path and publishes what comes back as
 * Qt properties and signals. loadHistory builds the query from the filters and the stored cursor,
 * then either replaces the record list or appends to it; loadMore and refresh re-run it with the
 * current filters. Two counters decide whether an answer may still change anything:
 * m_listGeneration for list pages and m_dataEpoch for the local effects of deletions, both bumped
 * by clearAllData, which the auth manager's userDataCleared signal triggers. Create, delete, hide,
 * statistics and shortcut calls first require a signed-in user, log their outcome and rethrow
 * failures wrapped in PromptHistoryError.
 */
#include "history/PromptHistoryManager.h"

#include "history/PromptHistoryError.h"
#include "history/PromptHistoryResponses.h"

#include "account/APIClient.h"
#include "account/FirebaseAuthManager.h"
#include "core/AppError.h"
#include "core/Console.h"
#include "core/Environment.h"
#include "core/Error.h"
#include "core/Json.h"
#include "core/Log.h"
#include "core/UrlPath.h"
#include "core/UserFacingText.h"

#include <QPointer>
#include <QUrl>

#include <cfloat>
#include <cmath>

namespace vantrel {

namespace {
const QString historyPath = QStringLiteral("/v2/prompt-history");

void say(const QString &text)
{
    Console::line(QStringLiteral("📚 PromptHistoryManager: ") + text);
}

void fail(const QString &text)
{
    Console::line(QStringLiteral("❌ PromptHistoryManager: ") + text);
}

// The description of the exception being handled; call inside a catch block.
QString currentDescription()
{
    try {
        throw;
    } catch (const Error &e) {
        return e.errorDescription();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// The mean of the values truncated toward zero, exact for any int64 inputs.
qint64 truncatedMean(const QList<qint64> &values)
{
    // The list must be nonempty, since n is the divisor; currentAverageDuration checks that first.
    const qint64 n = values.size();
    qint64 quotients = 0, remainders = 0;
    for (qint64 v : values) {
        quotients += v / n;    // |sum| ≤ n · (INT64_MAX / n)
        remainders += v % n;   // |sum| < n · n
    }
    qint64 mean = quotients + remainders / n;
    const qint64 rest = remainders % n;
    // The two partial sums can leave the result one step away from zero. Example {-3, 4}: the
    // quotients sum to 1, the remainders to -1, mean = 1 + 0 = 1, rest = -1, so it drops to 0, the
    // truncation of 0.5.
    if (mean > 0 && rest < 0)
        --mean;
    else if (mean < 0 && rest > 0)
        ++mean;
    return mean;
}
}

PromptHistoryManager::PromptHistoryManager(APIClient *apiClient, FirebaseAuthManager *authManager)
    : m_apiClient(apiClient)
    , m_authManager(authManager)
{
    // With no auth manager, nothing clears the data on sign-out.
    if (m_authManager)
        connect(m_authManager, &FirebaseAuthManager::userDataCleared, this, &PromptHistoryManager::clearAllData);
}

void PromptHistoryManager::setRecords(QList<PromptHistoryRecord> records)
{
    // The record list's own replaced signal fires inside replace, so it comes before
    // recordsChanged.
    m_records.replace(std::move(records));
    Q_EMIT recordsChanged();
}

void PromptHistoryManager::appendRecords(const QList<PromptHistoryRecord> &page)
{
    // In place: a new list per page would copy, and then free, every record already loaded.
    m_records.append(page);
    Q_EMIT recordsChanged();
}

void PromptHistoryManager::setError(std::exception_ptr error, std::optional<QString> description)
{
    // Emits errorChanged even when nothing changed; passing nullptr and nullopt clears the error.
    m_error = std::move(error);
    m_errorDescription = std::move(description);
    Q_EMIT errorChanged();
}

void PromptHistoryManager::requireSignIn() const
{
    if (!m_authManager || !m_authManager->isAuthenticated())
        throw PromptHistoryError::authenticationRequired();
}

QCoro::Task<PromptHistoryListResponse> PromptHistoryManager::fetchHistoryFromAPI(PromptHistoryFilters filters,
                                                                                 std::optional<QString> cursor)
{
    QList<QPair<QString, QString>> items;
    const auto params = filters.queryParameters();
    for (auto it = params.begin(); it != params.end(); ++it)
        items.append({it.key(), it.value()});
    // The cursor is added after the filter parameters, which arrive in QMap key order.
    if (cursor)
        items.append({QStringLiteral("startAfter"), *cursor});
    QString path = historyPath;
    // A query with no parameters adds no "?".
    if (!items.isEmpty())
        path += QLatin1Char('?') + literalQuery(items).query(QUrl::FullyEncoded);
    say(QStringLiteral("Making API call to: ") + Log::privQuery(path));
    co_return co_await m_apiClient->get<PromptHistoryListResponse>(path);
}

QCoro::Task<void> PromptHistoryManager::loadHistory(PromptHistoryFilters filters)
{
    // Only this copy is masked for the log; the request is built from the unmasked filters.
    PromptHistoryFilters shown = filters; // the search text is the user's own words
    if (shown.searchText)
        shown.searchText = Log::priv(*shown.searchText);
    say(QStringLiteral("Loading history with filters: ") + shown.description());
    // New filters start from the beginning: clearing the cursor makes this request ask for the
    // first page, so its answer replaces the list.
    if (filters != m_currentFilters) {
        m_lastDoc.reset();
        setRecords({});
    }
    m_currentFilters = filters;
    setIsLoading(true);
    setError(nullptr, std::nullopt);

    // Whether the page is appended is decided by the cursor it was asked with, and only the
    // newest list request may apply its answer: two overlapping loads must not both land.
    const quint64 generation = ++m_listGeneration;
    m_latestListRequest = generation;
    // Captured before the await, because m_lastDoc can change while the request is in flight.
    const std::optional<QString> cursor = m_lastDoc;
    // If the manager is destroyed during the await, this pointer becomes null and the code below
    // must not touch any member.
    QPointer<PromptHistoryManager> self(this);
    std::optional<PromptHistoryListResponse> page;
    std::exception_ptr failure;
    QString failureText;
    try {
        page = co_await fetchHistoryFromAPI(filters, cursor);
    } catch (...) {
        failure = std::current_exception();
        failureText = currentDescription();
    }
    if (!self)
        co_return;
    const bool current = generation == m_listGeneration;
    // Example: a load gets generation 1 and a delete-all bumps the counter to 2. Its answer is
    // then stale, but m_latestListRequest is still 1, so it ends the loading state. Had a second
    // load taken generation 3, that load would end it instead. After clearAllData, m_isLoading is
    // already false, so stale answers leave it alone.
    const bool endsLoading = current || (generation == m_latestListRequest && m_isLoading);

    if (failure) {
        fail(QStringLiteral("Failed to load history: ") + failureText);
        // A stale failure is only logged; it never replaces the published error.
        if (current)
            setError(failure, failureText);
        if (endsLoading)
            setIsLoading(false);
        co_return;
    }

    if (current) {
        // The cursor the request was sent with decides the outcome: with a cursor the page
        // continues the list, without one it is the first page.
        if (cursor)
            appendRecords(page->records);
        else
            setRecords(page->records);
        setHasMore(page->hasMore);
        // Read after the page is applied, so a missing total becomes the number of records now
        // held.
        setTotalCount(page->totalCount.value_or(records().size()));
        // A missing lastDoc clears the cursor, so the next load fetches the first page again and
        // replaces the list.
        m_lastDoc = page->lastDoc;
    }
    // Logged for stale answers too; page is set here because no failure was caught.
    say(QStringLiteral("Loaded %1 records, hasMore: %2")
            .arg(page->records.size())
            .arg(page->hasMore ? QStringLiteral("true") : QStringLiteral("false")));
    if (endsLoading)
        setIsLoading(false);
}

QCoro::Task<void> PromptHistoryManager::loadMore()
{
    // Does nothing while a load is running or when there are no more pages. The filters equal the
    // current ones, so loadHistory keeps the cursor and appends.
    if (!m_hasMore || m_isLoading)
        co_return;
    say(QStringLiteral("Loading more records..."));
    co_await loadHistory(m_currentFilters);
}

QCoro::Task<void> PromptHistoryManager::refresh()
{
    say(QStringLiteral("Refreshing history..."));
    // The list is not emptied here; the first-page answer replaces it when it arrives.
    m_lastDoc.reset();
    co_await loadHistory(m_currentFilters);
}

QCoro::Task<QString> PromptHistoryManager::createRecord(CreatePromptHistoryRequest request)
{
    say(QStringLiteral("Creating new record for shortcut: ") + request.shortcutId);
    requireSignIn();
    QPointer<PromptHistoryManager> self(this);
    QString id;
    std::exception_ptr failure;
    QString failureText;
    try {
        // The handler only stores the exception and its text; the logging and the wrapping throw
        // come after the try block, as in each method below.
        id = (co_await m_apiClient->post<CreatePromptHistoryResponse>(historyPath, request)).id;
    } catch (...) {
        failure = std::current_exception();
        failureText = currentDescription();
    }
    if (failure) {
        fail(QStringLiteral("Failed to create record: ") + failureText);
        throw PromptHistoryError::creationFailed(failure, failureText);
    }
    say(QStringLiteral("Created record with ID: ") + id);
    // The refresh never throws, because loadHistory publishes its failures, so the id is returned
    // once the refreshed page has arrived or failed.
    if (self)
        co_await refresh();
    co_return id;
}

QCoro::Task<void> PromptHistoryManager::deleteRecord(QString id)
{
    // Both entry points return dropRecord's task; deleteRecord sends a DELETE, while removeRecord
    // asks the server to hide the record.
    return dropRecord(std::move(id), false);
}

QCoro::Task<void> PromptHistoryManager::removeRecord(PromptHistoryRecord record)
{
    return dropRecord(record.id, true);
}

QCoro::Task<void> PromptHistoryManager::dropRecord(QString id, bool hide)
{
    say((hide ? QStringLiteral("Removing record: ") : QStringLiteral("Deleting record: ")) + id);
    requireSignIn();
    // The id is one path segment whatever it holds. URLs decode "%2E" back to "." and then
    // resolve dot segments, and an empty id would address the whole history: such ids cannot
    // name one record, so they never reach the wire.
    if (!isUsablePathSegment(id)) {
        // Raised before any request, as a deletion failure like the network failures below.
        const AppError invalid = AppError::invalidURL();
        fail((hide ? QStringLiteral("Failed to remove record: ") : QStringLiteral("Failed to delete record: ")) + invalid.errorDescription());
        throw PromptHistoryError::deletionFailed(std::make_exception_ptr(invalid), invalid.errorDescription());
    }
    const QString path = historyPath + QLatin1Char('/') + pathSegment(id);
    // Compared after the await: if clearAllData ran in between, the local list belongs to another
    // session.
    const quint64 epoch = m_dataEpoch;
    QPointer<PromptHistoryManager> self(this);
    std::exception_ptr failure;
    QString failureText;
    try {
        if (hide) {
            const HideRecordResponse answer = co_await m_apiClient->put<HideRecordResponse>(path + QStringLiteral("/hide"), EmptyRequest{});
            if (!answer.hidden) {
                const auto reason = answer.refusalReason ? UserFacingText::backendText(*answer.refusalReason) : std::nullopt;
                // A refusal becomes an ordinary failure, caught below, so the record stays in the
                // list; the reason appears in the message only when backendText returns one.
                throw AppError::backendError((reason ? QStringLiteral("The server refused it (%1)").arg(*reason)
                                                     : QStringLiteral("The server refused it"))
                                             + QStringLiteral("; the record is kept."));
            }
        } else {
            co_await m_apiClient->del<EmptyResponse>(path);
        }
    } catch (const APIError &e) {
        failure = std::current_exception();
        // An answer that does not confirm the hiding leaves the record where it is: dropped
        // now, it would come back with the next page.
        failureText = hide && e.kind() == APIError::Kind::DecodingError
            ? QStringLiteral("The server's answer did not confirm it; the record is kept.")
            : e.errorDescription();
    } catch (...) {
        failure = std::current_exception();
        failureText = currentDescription();
    }
    if (failure) {
        fail((hide ? QStringLiteral("Failed to remove record: ") : QStringLiteral("Failed to delete record: ")) + failureText);
        throw PromptHistoryError::deletionFailed(failure, failureText);
    }
    // After a sign-out or a user switch the list belongs to someone else: leave it alone.
    if (self && epoch == m_dataEpoch) {
        m_records.removeId(id);
        Q_EMIT recordsChanged();
        // Lowers the total by one, and never below zero.
        setTotalCount(std::max<qint64>(0, Json::saturatingAdd(m_totalCount, -1)));
    }
    say((hide ? QStringLiteral("Successfully removed record: ") : QStringLiteral("Successfully deleted record: ")) + id);
}

QCoro::Task<void> PromptHistoryManager::deleteAllRecords()
{
    say(QStringLiteral("Deleting all records"));
    requireSignIn();
    const quint64 epoch = m_dataEpoch;
    QPointer<PromptHistoryManager> self(this);
    std::exception_ptr failure;
    QString failureText;
    try {
        co_await m_apiClient->del<EmptyResponse>(historyPath);
    } catch (...) {
        failure = std::current_exception();
        failureText = currentDescription();
    }
    if (failure) {
        fail(QStringLiteral("Failed to delete all records: ") + failureText);
        throw PromptHistoryError::deletionFailed(failure, failureText);
    }
    if (self && epoch == m_dataEpoch) {
        // A page asked for before the deletion would bring the records back.
        ++m_listGeneration;
        // The generation bump above comes first, so any page still in flight is stale when it
        // arrives, and the list, total, paging flag and cursor are emptied together.
        setRecords({});
        setTotalCount(0);
        setHasMore(false);
        m_lastDoc.reset();
    }
    say(QStringLiteral("Successfully deleted all records"));
}

QCoro::Task<PromptHistoryStats> PromptHistoryManager::getStatistics()
{
    say(QStringLiteral("Getting statistics"));
    requireSignIn();
    std::optional<PromptHistoryStats> stats;
    std::exception_ptr failure;
    QString failureText;
    try {
        stats = co_await m_apiClient->get<PromptHistoryStats>(historyPath + QStringLiteral("/stats"));
    } catch (...) {
        failure = std::current_exception();
        failureText = currentDescription();
    }
    if (failure) {
        fail(QStringLiteral("Failed to get statistics: ") + failureText);
        throw PromptHistoryError::fetchFailed(failure, failureText);
    }
    say(QStringLiteral("Got statistics: %1 total records").arg(stats->totalRecords));
    co_return *stats;
}

QCoro::Task<QStringList> PromptHistoryManager::getDistinctShortcuts()
{
    say(QStringLiteral("Getting distinct shortcuts"));
    requireSignIn();
    QStringList ids;
    std::exception_ptr failure;
    QString failureText;
    try {
        ids = (co_await m_apiClient->get<DistinctShortcutsResponse>(historyPath + QStringLiteral("/shortcuts"))).shortcutIds;
    } catch (...) {
        failure = std::current_exception();
        failureText = currentDescription();
    }
    if (failure) {
        fail(QStringLiteral("Failed to get distinct shortcuts: ") + failureText);
        throw PromptHistoryError::fetchFailed(failure, failureText);
    }
    say(QStringLiteral("Got %1 distinct shortcuts").arg(ids.size()));
    co_return ids;
}

void PromptHistoryManager::clearAllData()
{
    say(QStringLiteral("Clearing all cached data"));
    // Makes pages in flight stale and stops pending deletions from editing the new user's list.
    ++m_listGeneration;
    ++m_dataEpoch;
    setRecords({});
    // Loading is ended here because stale answers end it only while m_isLoading is true.
    setIsLoading(false);
    setError(nullptr, std::nullopt);
    setHasMore(false);
    setTotalCount(0);
    // Resetting the filters to their defaults means the next load with non-default filters also
    // empties the list and the cursor.
    m_currentFilters = PromptHistoryFilters();
    m_lastDoc.reset();
}

double PromptHistoryManager::currentSuccessRate() const
{
    // An empty list gives 0 instead of dividing by zero; otherwise this is a percentage from 0 to
    // 100, using the maintained success count so no records are scanned.
    if (records().isEmpty())
        return 0;
    return double(m_records.successCount()) * 100.0 / double(records().size());
}

QString PromptHistoryManager::currentAverageDuration() const
{
    QList<qint64> durations;
    // Records without a duration are left out rather than counted as zero.
    for (const auto &record : records())
        if (record.durationMs)
            durations.append(*record.durationMs);
    if (durations.isEmpty())
        return QStringLiteral("0ms");
    const qint64 mean = truncatedMean(durations);
    // Example: 1200 and 1800 average to 1500, shown as "1.5s"; an average of 999 is shown as
    // "999ms".
    if (mean >= 1000)
        return QString::asprintf("%.1fs", double(mean) / 1000.0);
    return QString::number(mean) + QStringLiteral("ms");
}

double PromptHistoryManager::currentTotalCredits() const
{
    double total = 0;
    for (const auto &record : records())
        if (record.creditsCharged)
            total = std::clamp(total + *record.creditsCharged, -DBL_MAX, DBL_MAX);
    return total;
}

} // namespace vantrel
