#include "history/PromptHistoryRecordList.h"

#include <algorithm>
#include <utility>

namespace vantrel {

namespace {
qsizetype successes(QList<PromptHistoryRecord>::const_iterator from, QList<PromptHistoryRecord>::const_iterator to)
{
    return std::count_if(from, to, [](const PromptHistoryRecord &r) { return r.status == PromptStatus::Success; });
}
}

void PromptHistoryRecordList::replace(QList<PromptHistoryRecord> records)
{
    const QList<PromptHistoryRecord> previous = std::exchange(m_records, std::move(records));
    m_successCount = successes(m_records.cbegin(), m_records.cend());
    Q_EMIT replaced(previous);
}

void PromptHistoryRecordList::append(const QList<PromptHistoryRecord> &page)
{
    const qsizetype first = m_records.size();
    m_records.append(page);
    m_successCount += successes(page.cbegin(), page.cend());
    Q_EMIT appended(first, page.size());
}

} // namespace vantrel
