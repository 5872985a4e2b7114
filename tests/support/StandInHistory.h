#pragma once

#include "StandInBackend.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>

namespace vantrel::testing {

// The prompt history: per-user records, newest first, with cursor paging (the cursor is the
// last record's id), filters, hide, delete, delete all, statistics and distinct shortcuts.
class StandInHistory : public StandInModule
{
public:
    void install(StandInBackend &backend) override;

    // Stores a record for the user, filling what the fields leave out; returns its id. Without
    // a "createdAt" a record is dated now (the environment's clock where one is set up), and
    // never earlier than the record added before it.
    QString add(const QString &userId, QJsonObject fields = {});
    // The user's records as stored (hidden ones included), newest first.
    QList<QJsonObject> records(const QString &userId) const;
    bool isHidden(const QString &userId, const QString &id) const;

    // Knobs for tests.
    bool sendTotalCount = true;
    bool sendLastDoc = true;
    int emptySuccessStatus = 0;   // non-zero: delete and hide answer this status with no body
    int maxLimit = 100;

private:
    struct Entry {
        QJsonObject record;
        QDateTime createdAt;
        qint64 sequence = 0;
        bool hidden = false;
    };
    QList<Entry> visibleSorted(const QString &userId) const;
    StandInReply list(const QString &userId, const RecordedRequest &request) const;
    StandInReply create(const QString &userId, const RecordedRequest &request);
    StandInReply stats(const QString &userId) const;
    StandInReply done(int status = 200) const;

    QMap<QString, QList<Entry>> m_entries;
    qint64 m_sequence = 0;
    QDateTime m_clock;   // the time given to the last record added without one
};

} // namespace vantrel::testing
