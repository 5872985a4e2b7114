#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>

class QSettings;

namespace vantrel {

class AnalyticsClient;

// Today's action count and the total, kept in the settings of the desktop user (shared by all
// accounts). Counting is the backend's business: today's figure follows the local day and is
// raised to the backend's figure on each refresh. Every assignment notifies, also of an equal
// value. Both figures are read from the settings when the counters are made.
class ActionCounters : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 actionsToday READ actionsToday WRITE setActionsToday NOTIFY actionsTodayChanged)
    Q_PROPERTY(qint64 totalActions READ totalActions WRITE setTotalActions NOTIFY totalActionsChanged)
public:
    using Clock = std::function<QDateTime()>;

    ActionCounters(AnalyticsClient *analytics, QSettings *settings, Clock clock, QObject *parent = nullptr);

    qint64 actionsToday() const { return m_actionsToday; }
    void setActionsToday(qint64 value);
    qint64 totalActions() const { return m_totalActions; }
    void setTotalActions(qint64 value);
    // Counting is the backend's business: this only notes the call.
    void incrementActionsToday();
    void resetActionsToday();
    // Raises actionsToday to the backend's figure for the day; never fails.
    QCoro::Task<void> refreshActionsToday();

    // The settings key of the current local day's count.
    static QString actionsTodayKey(const QDateTime &now);

Q_SIGNALS:
    void actionsTodayChanged(qint64 value);
    void totalActionsChanged(qint64 value);

private:
    void saveActionsTodayCount();
    void loadActionsTodayCount();
    void saveTotalActionsCount();
    void loadTotalActionsCount();
    void followTheDay();
    // Writes the count unless the settings hold it already; true when it wrote.
    bool storeCount(const QString &key, qint64 value);

    QPointer<AnalyticsClient> m_analytics;
    QSettings *m_settings;
    Clock m_clock;
    qint64 m_actionsToday = 0;
    qint64 m_totalActions = 0;
    QString m_actionsDayKey; // the day the in-memory count belongs to
};

} // namespace vantrel
