#pragma once

#include "core/platform/AccessibleSelection.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

#include <QCoroTimer>

namespace vantrel::platform {

// Applications that tests describe: what each process's focused control says of its selection.
// An application not described tells nothing.
class FakeAccessibleSelection : public AccessibleSelection
{
    Q_OBJECT
public:
    using AccessibleSelection::AccessibleSelection;

    QCoro::Task<SelectionReading> selectedText(qint64 processId, std::chrono::milliseconds deadline) override
    {
        ++m_reads;
        if (m_slow) {
            QPointer<FakeAccessibleSelection> self(this);
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(deadline);
            co_await timer;
            if (!self)
                co_return SelectionReading{};
        }
        co_return m_readings.value(processId);
    }
    // Each answer comes as the deadline runs out, as from a large tree on a busy bus.
    void setSlow(bool slow) { m_slow = slow; }

    // The control's selection; the empty text is a control with nothing selected.
    void offer(qint64 processId, const QString &selection)
    {
        using Kind = SelectionReading::Kind;
        m_readings.insert(processId, {selection.isEmpty() ? Kind::NothingSelected : Kind::Selected, selection});
    }
    void describe(qint64 processId, SelectionReading reading) { m_readings.insert(processId, std::move(reading)); }
    int reads() const { return m_reads; }

private:
    QHash<qint64, SelectionReading> m_readings;
    int m_reads = 0;
    bool m_slow = false;
};

} // namespace vantrel::platform
