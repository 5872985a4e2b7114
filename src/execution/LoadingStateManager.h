#pragma once

#include "shortcuts/OutputAction.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace vantrel {

// Per request id: whether a run is loading and where its indicator stands. The indicator
// turns visible after a short show delay and, once visible, stays for a minimum time, so a
// quick run never flickers an overlay. Cancelling a loading state never stops the run.
class LoadingStateManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QSet<QString> activeRequests READ activeRequests NOTIFY activeRequestsChanged)
public:
    struct LoadingState {
        QString requestId;
        OutputAction action = OutputAction::Popup;
        QString modelId;
        QDateTime startTime;
        bool isVisible = false;
        bool hasShownMinimum = false;
    };

    using Clock = std::function<QDateTime()>;
    struct Timing {
        std::chrono::milliseconds showDelay;
        std::chrono::milliseconds minimumDisplay;
    };

    // The clock times each run's latency.
    LoadingStateManager(Clock clock, Timing timing);
    ~LoadingStateManager() override;

    QSet<QString> activeRequests() const { return m_activeRequests; }
    QMap<QString, LoadingState> loadingStates() const { return m_loadingStates; }

    void startLoading(const QString &requestId, OutputAction action, const QString &modelId);
    void finishLoading(const QString &requestId, bool success);
    void cancelLoading(const QString &requestId);
    bool isLoading(const QString &requestId) const;
    std::optional<LoadingState> getLoadingState(const QString &requestId) const;

Q_SIGNALS:
    // Emitted on every change of the set or the states.
    void activeRequestsChanged();
    void loadingStatesChanged();

private:
    void showLoadingAfterDelay(const QString &requestId);
    void showLoading(const QString &requestId);
    void hideLoading(const QString &requestId);
    void markMinimumDisplayComplete(const QString &requestId);
    // A one-shot timer whose action runs as its own step on this object's thread.
    QTimer *schedule(std::chrono::milliseconds interval, void (LoadingStateManager::*action)(const QString &),
                     const QString &requestId);
    static void cancel(QPointer<QTimer> timer);
    qint64 latencyMs(const LoadingState &state) const;

    Clock m_clock;
    Timing m_timing;
    QSet<QString> m_activeRequests;
    QMap<QString, LoadingState> m_loadingStates;
    QMap<QString, QPointer<QTimer>> m_loadingDelays;
    QMap<QString, QPointer<QTimer>> m_minimumDisplayTimers;
};

} // namespace vantrel
