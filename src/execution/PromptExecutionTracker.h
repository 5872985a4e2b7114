#pragma once

#include "history/CreatePromptHistoryRequest.h"

#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace vantrel {

class FirebaseAuthManager;
class PromptExecutionTracker;
class PromptHistoryManager;

// Remembers a run's identity from its start so its outcome can be logged later, by the
// tracker that made it.
struct PromptTrackingContext {
    PromptExecutionTracker *tracker = nullptr;
    QString shortcutId;
    std::optional<QString> shortcutName;
    QString inputText;
    QString model;
    QString requestId;
    QDateTime startTime;

    QCoro::Task<void> trackSuccess(QString outputText, qint64 tokensInput, qint64 tokensOutput, double creditsCharged) const;
    QCoro::Task<void> trackError(QString errorMessage) const;
    QCoro::Task<void> trackCanceled() const;
};

// Turns the outcome of a run into a prompt-history record and hands it to the history
// service. It never fails its caller: a record that cannot be written costs a console line.
class PromptExecutionTracker
{
public:
    using Clock = std::function<QDateTime()>;

    // Records go to the history service while the session manager has a user; the clock
    // stamps a tracking context's start.
    PromptExecutionTracker(PromptHistoryManager *historyManager, FirebaseAuthManager *authManager, Clock clock);

    QDateTime now() const { return m_clock(); }

    QCoro::Task<void> trackSuccess(QString shortcutId, std::optional<QString> shortcutName, QString inputText,
                                   QString outputText, QString model, qint64 tokensInput, qint64 tokensOutput,
                                   double creditsCharged, qint64 durationMs, std::optional<QString> requestId);
    QCoro::Task<void> trackError(QString shortcutId, std::optional<QString> shortcutName, QString inputText,
                                 QString errorMessage, QString model, std::optional<QString> requestId);
    QCoro::Task<void> trackCanceled(QString shortcutId, std::optional<QString> shortcutName, QString inputText,
                                    QString model, std::optional<QString> requestId);
    PromptTrackingContext createTrackingContext(const QString &shortcutId, const std::optional<QString> &shortcutName,
                                                const QString &inputText, const QString &model,
                                                const std::optional<QString> &requestId);

private:
    QCoro::Task<void> trackExecution(CreatePromptHistoryRequest request);

    PromptHistoryManager *m_historyManager;
    FirebaseAuthManager *m_authManager;
    Clock m_clock;
};

} // namespace vantrel
