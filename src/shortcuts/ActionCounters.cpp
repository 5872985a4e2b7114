/*
 * Keeps two counters, actions today and total actions, in memory and mirrors each in QSettings.
 * Both are loaded at construction. Each setter emits its change signal and saves, but storeCount
 * skips a write when the stored figure is already equal. Today's count lives under a key built
 * from the local day's start, so every day has its own entry. followTheDay moves to the new day's
 * entry, and refreshActionsToday merges the backend's figure by taking the larger of the two. The
 * injected clock decides what "now" is for every key.
 */
#include "shortcuts/ActionCounters.h"

#include "billing/AnalyticsClient.h"
#include "core/Log.h"

#include <QSettings>
#include <QCoroTimer>

namespace vantrel {

namespace {

const QString totalActionsKey = QStringLiteral("totalActions");

void debug(const QString &line)
{
    qCDebug(Log::storage()).noquote() << line;
}

void error(const QString &line)
{
    qCCritical(Log::storage()).noquote() << line;
}

} // namespace

ActionCounters::ActionCounters(AnalyticsClient *analytics, QSettings *settings, Clock clock, QObject *parent)
    : QObject(parent), m_analytics(analytics), m_settings(settings), m_clock(std::move(clock))
{
    loadActionsTodayCount();
    loadTotalActionsCount();
}

// Each write rewrites the settings file, and the counters are assigned on every background
// reload: an unchanged figure is not written again.
bool ActionCounters::storeCount(const QString &key, qint64 value)
{
    // The contains check means a missing key is still written when the value is 0, which
    // toLongLong would otherwise report as equal.
    if (m_settings->contains(key) && m_settings->value(key).toLongLong() == value)
        return false;
    m_settings->setValue(key, value);
    return true;
}

QString ActionCounters::actionsTodayKey(const QDateTime &now)
{
    // A day starting at 86400 seconds since the epoch gives the key "actionsToday_86400.0".
    const qint64 start = now.toLocalTime().date().startOfDay(Qt::LocalTime).toSecsSinceEpoch();
    return QStringLiteral("actionsToday_") + QString::number(start) + QStringLiteral(".0");
}

void ActionCounters::setActionsToday(qint64 value)
{
    m_actionsToday = value;
    // Records the day the figure belongs to, which followTheDay compares against.
    m_actionsDayKey = actionsTodayKey(m_clock());
    Q_EMIT actionsTodayChanged(value);
    saveActionsTodayCount();
}

void ActionCounters::setTotalActions(qint64 value)
{
    const qint64 old = m_totalActions;
    m_totalActions = value;
    Q_EMIT totalActionsChanged(value);
    debug(QStringLiteral("totalActions changed from %1 to %2").arg(old).arg(value));
    saveTotalActionsCount();
}

void ActionCounters::incrementActionsToday()
{
    // Leaves the count unchanged: it moves only through setActionsToday, resetActionsToday or
    // refreshActionsToday.
    debug(QStringLiteral("incrementActionsToday() called - now using backend analytics"));
}

void ActionCounters::resetActionsToday()
{
    setActionsToday(0);
}

void ActionCounters::followTheDay()
{
    // A new local day starts from that day's stored figure, never from yesterday's.
    if (actionsTodayKey(m_clock()) == m_actionsDayKey)
        return;
    const qint64 stored = m_settings->value(actionsTodayKey(m_clock())).toLongLong();
    // A missing entry reads as 0, and a negative stored figure is clamped to 0.
    setActionsToday(std::max<qint64>(stored, 0));
}

QCoro::Task<void> ActionCounters::refreshActionsToday()
{
    // Both pointers are checked after the await, because either object may be destroyed while the
    // request is pending.
    QPointer<ActionCounters> self(this);
    QPointer<AnalyticsClient> analytics = m_analytics;
    if (!analytics)
        co_return;
    std::optional<AnalyticsClient::ExecutionStats> stats;
    std::exception_ptr failure;
    try {
        stats = co_await analytics->getExecutionStats();
    } catch (...) {
        // The failure is kept only for the log line below and is not rethrown.
        failure = std::current_exception();
    }
    // The answer is taken up on a later turn of the event loop, not inside the analytics
    // client's own callback: what follows may start further requests of that client.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return;
    // Switching days first means the backend's figure is compared with today's figure, not
    // yesterday's. With a local count of 12 left from yesterday and a backend count of 3, the
    // result is 3, not 12.
    followTheDay();
    if (!stats) {
        error(QStringLiteral("Failed to refresh actions today count: %1").arg(errorText(failure)));
        debug(QStringLiteral("Keeping current count: %1").arg(m_actionsToday));
        co_return;
    }
    debug(QStringLiteral("Backend actions today count: %1").arg(stats->shortcutsExecutedToday));
    debug(QStringLiteral("Current local count: %1").arg(m_actionsToday));
    // The local count never drops when the backend lags: local 5 and backend 4 give 5.
    setActionsToday(std::max(m_actionsToday, stats->shortcutsExecutedToday));
    debug(QStringLiteral("Final actions today count: %1").arg(m_actionsToday));
}

void ActionCounters::saveActionsTodayCount()
{
    const QDateTime now = m_clock();
    if (!storeCount(actionsTodayKey(now), m_actionsToday))
        return;
    debug(QStringLiteral("Saved actions today count: %1 for date: %2")
              .arg(m_actionsToday)
              .arg(now.toLocalTime().date().startOfDay().toString(Qt::ISODate)));
}

void ActionCounters::loadActionsTodayCount()
{
    const QDateTime now = m_clock();
    const QString key = actionsTodayKey(now);
    const QString day = now.toLocalTime().date().startOfDay().toString(Qt::ISODate);
    const qint64 stored = m_settings->value(key).toLongLong();
    // Nothing is stored, or the stored figure is not positive. Remembering the key still stops
    // followTheDay from treating the same day as new.
    if (stored < 1) {
        m_actionsDayKey = key;
        debug(QStringLiteral("No saved actions today count found for date: %1").arg(day));
        return;
    }
    // The save that follows writes nothing, because the stored figure is already equal.
    setActionsToday(stored);
    debug(QStringLiteral("Loaded actions today count: %1 for date: %2").arg(m_actionsToday).arg(day));
}

void ActionCounters::saveTotalActionsCount()
{
    if (!storeCount(totalActionsKey, m_totalActions))
        return;
    debug(QStringLiteral("Saved total actions count: %1").arg(m_totalActions));
}

void ActionCounters::loadTotalActionsCount()
{
    const qint64 stored = m_settings->value(totalActionsKey).toLongLong();
    debug(QStringLiteral("Loading total actions count from UserDefaults..."));
    debug(QStringLiteral("Saved count in UserDefaults: %1").arg(stored));
    debug(QStringLiteral("Current totalActions before load: %1").arg(m_totalActions));
    if (stored < 1) {
        debug(QStringLiteral("No saved total actions count found, keeping default: %1").arg(m_totalActions));
        return;
    }
    setTotalActions(stored);
    debug(QStringLiteral("Loaded total actions count: %1").arg(m_totalActions));
}

} // namespace vantrel
