/*
 * Holds the records and a running count of successful ones, and keeps the two in step. Each change
 * updates the count by looking only at what it touched, or recounts on a full replace, and then
 * emits one signal that describes the change in rows.
 */
#include "history/PromptHistoryRecordList.h"

#include <algorithm>
#include <utility>

namespace vantrel {

namespace {
bool succeeded(const PromptHistoryRecord &record)
{
    return record.status == PromptStatus::Success;
}

qsizetype successes(QList<PromptHistoryRecord>::const_iterator from, QList<PromptHistoryRecord>::const_iterator to)
{
    return std::count_if(from, to, succeeded);
}

qsizetype successes(const QList<qsizetype> &places, const QList<PromptHistoryRecord> &records)
{
    return std::count_if(places.cbegin(), places.cend(), [&records](qsizetype i) { return succeeded(records[i]); });
}
}

void PromptHistoryRecordList::replace(QList<PromptHistoryRecord> records)
{
    // The old list is kept until the replaced signal has been delivered, because observers compare
    // against it.
    const QList<PromptHistoryRecord> previous = std::exchange(m_records, std::move(records));
    m_successCount = successes(m_records.cbegin(), m_records.cend());
    Q_EMIT replaced(previous);
}

void PromptHistoryRecordList::append(const QList<PromptHistoryRecord> &page)
{
    const qsizetype first = m_records.size();
    m_records.append(page);
    // Only the new page is counted, so the cost depends on the page size, not on how many records
    // are loaded.
    m_successCount += successes(page.cbegin(), page.cend());
    Q_EMIT appended(first, page.size());
}

qsizetype PromptHistoryRecordList::removeId(const QString &id)
{
    // The positions are gathered before the removal, in ascending order, both for the signal and
    // for the count.
    QList<qsizetype> places;
    const QList<PromptHistoryRecord> &records = m_records;
    for (qsizetype i = 0; i < records.size(); ++i)
        if (records[i].id == id)
            places.append(i);
    if (places.isEmpty())
        return 0;
    // Counted before removeIf, because afterward these positions no longer point at the removed
    // records.
    m_successCount -= successes(places, records);
    m_records.removeIf([&id](const PromptHistoryRecord &r) { return r.id == id; });
    Q_EMIT removed(places);
    return places.size();
}

} // namespace vantrel
