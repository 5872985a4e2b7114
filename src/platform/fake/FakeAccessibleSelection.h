#pragma once

#include "core/platform/AccessibleSelection.h"

#include <QHash>

namespace vantrel::platform {

// Applications that tests describe: what each process's focused control offers as its selection.
class FakeAccessibleSelection : public AccessibleSelection
{
    Q_OBJECT
public:
    using AccessibleSelection::AccessibleSelection;

    QCoro::Task<std::optional<QString>> selectedText(qint64 processId, std::chrono::milliseconds) override
    {
        ++m_reads;
        co_return m_offered.contains(processId) ? std::optional(m_offered.value(processId)) : std::nullopt;
    }

    void offer(qint64 processId, const QString &selection) { m_offered.insert(processId, selection); }
    int reads() const { return m_reads; }

private:
    QHash<qint64, QString> m_offered;
    int m_reads = 0;
};

} // namespace vantrel::platform
