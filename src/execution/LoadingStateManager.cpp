/*
 * Tracks each loading request through a timed lifecycle. startLoading records a state and marks
 * the id active, then schedules a one-shot timer that, after the show delay, marks the state
 * visible and starts a minimum-display timer. finishLoading cancels the pending show delay, then
 * hides at once or, while a visible indicator has not yet had its minimum time, schedules the hide
 * after a further minimum-display interval. cancelLoading stops both timers and hides at once.
 * Timers are kept per id in two maps of QPointer, so a timer already deleted reads as null when
 * cancelled.
 */
#include "execution/LoadingStateManager.h"

#include "core/Console.h"

#include <QStringList>

namespace vantrel {

namespace {
const QString loadingPrefix = QStringLiteral("🔄 LoadingStateManager: ");

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Sorting after quoting gives the same order whatever QSet's hash order is; an empty set yields
// "[]".
QString setText(const QSet<QString> &set)
{
    QStringList items;
    for (const auto &id : set)
        items.append(quoted(id));
    items.sort();
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Keys in a fixed order, so the analytics lines read the same every time.
QString mapText(const QList<QPair<QString, QString>> &pairs)
{
    QStringList items;
    // Values are appended as given, so callers quote strings themselves while numbers and booleans
    // stay bare.
    for (const auto &p : pairs)
        items.append(quoted(p.first) + QStringLiteral(": ") + p.second);
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}
}

LoadingStateManager::LoadingStateManager(Clock clock, Timing timing)
    : m_clock(std::move(clock))
    , m_timing(timing)
{
}

LoadingStateManager::~LoadingStateManager() = default;

QTimer *LoadingStateManager::schedule(std::chrono::milliseconds interval,
                                      void (LoadingStateManager::*action)(const QString &), const QString &requestId)
{
    // Parented to this manager, so a timer that has not fired is destroyed along with it.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer, action, requestId] {
        // deleteLater defers deletion to the event loop, so the timer is not deleted inside its
        // own timeout; the QPointer kept in a map turns null once it is gone.
        timer->deleteLater();
        // The queued call runs the action on a later event-loop turn, after this slot returns;
        // with this manager as context, the call is dropped if the manager is destroyed first.
        QMetaObject::invokeMethod(this, [this, action, requestId] { (this->*action)(requestId); }, Qt::QueuedConnection);
    });
    timer->start(interval);
    return timer;
}

// A missing map entry (take yields a null QPointer) or a timer already deleted is ignored; stop
// comes first so a pending timeout cannot fire before deletion.
void LoadingStateManager::cancel(QPointer<QTimer> timer)
{
    if (timer) {
        timer->stop();
        timer->deleteLater();
    }
}

qint64 LoadingStateManager::latencyMs(const LoadingState &state) const
{
    // Elapsed milliseconds from the start to the clock's current time; started at 10:00:00.000 and
    // read at 10:00:01.250, this gives 1250.
    return state.startTime.msecsTo(m_clock());
}

void LoadingStateManager::startLoading(const QString &requestId, OutputAction action, const QString &modelId)
{
    const QString rawAction = wire::word(action);
    Console::line(loadingPrefix + QStringLiteral("Starting loading for requestId: %1, type: %2, model: %3")
                               .arg(requestId, rawAction, modelId));
    LoadingState state;
    state.requestId = requestId;
    state.action = action;
    state.modelId = modelId;
    state.startTime = m_clock();
    // A repeated id replaces the earlier state, resetting its start time and both visibility
    // flags.
    m_loadingStates.insert(requestId, state);
    Q_EMIT loadingStatesChanged();
    // A duplicate id leaves the set as it was, yet the signal is still emitted.
    m_activeRequests.insert(requestId);
    Q_EMIT activeRequestsChanged();
    Console::line(loadingPrefix + QStringLiteral("Added to active requests. Total active: %1").arg(m_activeRequests.size()));

    // A pending delay of an earlier registration is replaced but keeps running.
    m_loadingDelays.insert(requestId, schedule(m_timing.showDelay, &LoadingStateManager::showLoadingAfterDelay, requestId));

    Console::line(QStringLiteral("Analytics: request_started - ")
                  + mapText({{QStringLiteral("requestId"), quoted(requestId)},
                             {QStringLiteral("shortcutType"), quoted(rawAction)},
                             {QStringLiteral("modelId"), quoted(modelId)}}));
}

void LoadingStateManager::showLoadingAfterDelay(const QString &requestId)
{
    Console::line(loadingPrefix + QStringLiteral("Timer fired for requestId: ") + requestId);
    showLoading(requestId);
}

void LoadingStateManager::showLoading(const QString &requestId)
{
    auto it = m_loadingStates.find(requestId);
    // Reached when a delay timer fires after the state was removed, such as a replaced delay timer
    // that was never cancelled.
    if (it == m_loadingStates.end()) {
        Console::line(loadingPrefix + QStringLiteral("No state found for requestId: ") + requestId);
        return;
    }
    it->isVisible = true;
    Q_EMIT loadingStatesChanged();
    Console::line(loadingPrefix + QStringLiteral("Loading is now visible for requestId: ") + requestId);
    Console::line(loadingPrefix + QStringLiteral("Active requests: ") + setText(m_activeRequests));
    const QStringList keys = m_loadingStates.keys();
    Console::line(loadingPrefix + QStringLiteral("Loading states: ") + setText(QSet<QString>(keys.begin(), keys.end())));
    // Overwriting the map entry leaves any earlier minimum-display timer for this id running.
    m_minimumDisplayTimers.insert(requestId, schedule(m_timing.minimumDisplay, &LoadingStateManager::markMinimumDisplayComplete, requestId));
}

void LoadingStateManager::markMinimumDisplayComplete(const QString &requestId)
{
    auto it = m_loadingStates.find(requestId);
    // A removed state means there is nothing to mark, and no signal is sent.
    if (it == m_loadingStates.end())
        return;
    it->hasShownMinimum = true;
    Q_EMIT loadingStatesChanged();
}

void LoadingStateManager::finishLoading(const QString &requestId, bool success)
{
    const auto it = m_loadingStates.constFind(requestId);
    if (it == m_loadingStates.constEnd())
        return;
    // Copied because hideLoading may remove the entry before the analytics line reads the action,
    // model and start time.
    const LoadingState state = *it;
    cancel(m_loadingDelays.take(requestId));

    // With a minimum display of 500 ms and a finish 100 ms after the indicator appeared, the hide
    // runs 500 ms later, so the indicator shows for about 600 ms.
    if (state.isVisible && !state.hasShownMinimum) {
        // The hide timer replaces the minimum-display timer, which still fires and only marks.
        m_minimumDisplayTimers.insert(requestId, schedule(m_timing.minimumDisplay, &LoadingStateManager::hideLoading, requestId));
    } else {
        // Not yet visible (its delay was just cancelled) or already shown for the minimum: removed
        // now.
        hideLoading(requestId);
    }

    // Latency is measured at finish, even when the hide is deferred.
    Console::line(QStringLiteral("Analytics: request_finished - ")
                  + mapText({{QStringLiteral("requestId"), quoted(requestId)},
                             {QStringLiteral("shortcutType"), quoted(wire::word(state.action))},
                             {QStringLiteral("modelId"), quoted(state.modelId)},
                             {QStringLiteral("latencyMs"), QString::number(latencyMs(state))},
                             {QStringLiteral("success"), success ? QStringLiteral("true") : QStringLiteral("false")}}));
}

void LoadingStateManager::hideLoading(const QString &requestId)
{
    // Signals fire only when something was removed, so repeated calls for a gone id emit nothing.
    if (m_loadingStates.remove(requestId) > 0)
        Q_EMIT loadingStatesChanged();
    if (m_activeRequests.remove(requestId))
        Q_EMIT activeRequestsChanged();
    cancel(m_minimumDisplayTimers.take(requestId));
}

void LoadingStateManager::cancelLoading(const QString &requestId)
{
    const auto it = m_loadingStates.constFind(requestId);
    if (it == m_loadingStates.constEnd())
        return;
    const LoadingState state = *it;
    cancel(m_loadingDelays.take(requestId));
    // Clears a pending show and any deferred hide left by finishLoading, so no timer acts on this
    // id afterwards.
    cancel(m_minimumDisplayTimers.take(requestId));
    hideLoading(requestId);
    // A cancelled request is always logged with success false.
    Console::line(QStringLiteral("Analytics: request_canceled - ")
                  + mapText({{QStringLiteral("requestId"), quoted(requestId)},
                             {QStringLiteral("shortcutType"), quoted(wire::word(state.action))},
                             {QStringLiteral("modelId"), quoted(state.modelId)},
                             {QStringLiteral("latencyMs"), QString::number(latencyMs(state))},
                             {QStringLiteral("success"), QStringLiteral("false")}}));
}

bool LoadingStateManager::isLoading(const QString &requestId) const
{
    // The active set lasts until the hide, so a finished request still reads as loading during a
    // deferred minimum display.
    const bool loading = m_activeRequests.contains(requestId);
    Console::line(loadingPrefix + QStringLiteral("isLoading(%1) = %2").arg(requestId, loading ? QStringLiteral("true") : QStringLiteral("false")));
    return loading;
}

std::optional<LoadingStateManager::LoadingState> LoadingStateManager::getLoadingState(const QString &requestId) const
{
    // Returns a copy; nullopt once the state has been hidden or cancelled.
    const auto it = m_loadingStates.constFind(requestId);
    if (it == m_loadingStates.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace vantrel
