#pragma once

#include "core/platform/AccessibleSelection.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

#include <QCoroTimer>

namespace vantrel::platform {

// Applications that tests describe: what each process's focused control says of its selection.
// An application not described is not on the bus; one described without a process stands for
// the application whose window the bus calls active.
class FakeAccessibleSelection : public AccessibleSelection
{
    Q_OBJECT
public:
    using AccessibleSelection::AccessibleSelection;

    QCoro::Task<SelectionReading> selectedText(Front front, std::chrono::milliseconds deadline) override
    {
        ++m_reads;
        m_fronts.append(front);
        if (m_slow) {
            QPointer<FakeAccessibleSelection> self(this);
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(deadline);
            co_await timer;
            if (!self)
                co_return SelectionReading{};
        }
        if (front.process && m_readings.contains(*front.process))
            co_return m_readings.value(*front.process);
        co_return front.byActiveWindow && m_active ? *m_active : SelectionReading{};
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
    // The application whose window the bus calls active, whatever process the window names.
    void describeActive(SelectionReading reading) { m_active = std::move(reading); }
    int reads() const { return m_reads; }
    QList<Front> fronts() const { return m_fronts; }

private:
    QHash<qint64, SelectionReading> m_readings;
    std::optional<SelectionReading> m_active;
    QList<Front> m_fronts;
    int m_reads = 0;
    bool m_slow = false;
};

} // namespace vantrel::platform
