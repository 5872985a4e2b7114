#pragma once

#include "history/PromptHistoryRecord.h"

#include <QList>
#include <QObject>

namespace vantrel {

// The history records the service holds, in the order the backend sent them, and the one place
// they change. A page is appended and a hidden run taken out in place, each told as the rows it
// touched, so neither copies what is loaded nor makes observers compare it; every other change
// replaces the list and hands observers the list it replaced, to tell what moved.
class PromptHistoryRecordList : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const QList<PromptHistoryRecord> &records() const { return m_records; }
    // How many of the records ran successfully; kept with every change, so a summary read after
    // each page costs the same at any size.
    qsizetype successCount() const { return m_successCount; }

    void replace(QList<PromptHistoryRecord> records);
    void append(const QList<PromptHistoryRecord> &page);
    // Takes out every record with this id, the others keeping their order; returns how many.
    qsizetype removeId(const QString &id);

Q_SIGNALS:
    // `previous` lives only while the signal is delivered; records() already holds the new list.
    void replaced(const QList<PromptHistoryRecord> &previous);
    // records() gained `count` records at `first`, its old end; the records before it are untouched.
    void appended(qsizetype first, qsizetype count);
    // records() lost the records that stood at these places, in ascending order; the others
    // closed up behind them.
    void removed(const QList<qsizetype> &places);

private:
    QList<PromptHistoryRecord> m_records;
    qsizetype m_successCount = 0;
};

} // namespace vantrel
