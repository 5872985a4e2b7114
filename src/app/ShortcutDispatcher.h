#pragma once

#include "shortcuts/Shortcut.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <map>

namespace vantrel {

class ActionCounters;
class AuthContext;
class PromptExecutionService;
class RunSink;

namespace platform {
class FocusReturn;
}

// Runs one shortcut when its keys are pressed: checks the sign-in, captures the selected
// text, builds the prompt and hands the run to the sink of the shortcut's output action, which
// decides the token limit and where the answer goes. A run that ends with nothing to see asks
// for a beep by signal, so this class needs no window of its own.
class ShortcutDispatcher : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    // Reads the text the user has selected in the application in front; empty when none.
    using SelectionReader = std::function<QCoro::Task<QString>()>;

    struct Services {
        AuthContext *auth = nullptr;
        PromptExecutionService *execution = nullptr;
        ActionCounters *counters = nullptr;
        platform::FocusReturn *focusReturn = nullptr;
    };

    static const QString defaultModel;

    ShortcutDispatcher(Services services, SelectionReader selection, Clock clock, QObject *parent = nullptr);

    // The sink that takes the runs of an action. A run whose action has no sink is refused.
    void setSink(OutputAction action, RunSink *sink);

    // The hot-key handler: notes the application the user works in, starts a run and returns.
    void trigger(const Shortcut &shortcut);
    // One run up to the hand-over to the pipeline; the answer arrives later.
    QCoro::Task<void> executeShortcut(Shortcut shortcut);

    // The trimmed template, a blank line when there is one, and the trimmed selection; every
    // "{{now}}" becomes the time as ISO 8601 with milliseconds in UTC.
    static QString buildPrompt(const QString &promptTemplate, const QString &selection, const QDateTime &now);
    // The shortcut id, "_" and the seconds since 1970 with their fractional part.
    static QString requestId(const QString &shortcutId, const QDateTime &now);

Q_SIGNALS:
    // The run ended with nothing to see: no selection, or a sink that shows no answer.
    void beepRequested();
    // The press found nothing selected, and nothing was sent; a beep is asked for as well.
    void nothingSelected();

private:
    // The run goes to the sink of its action.
    void handOver(const QString &prompt, const QString &model, const Shortcut &shortcut);

    QPointer<AuthContext> m_auth;
    QPointer<PromptExecutionService> m_execution;
    QPointer<ActionCounters> m_counters;
    QPointer<platform::FocusReturn> m_focusReturn;
    SelectionReader m_selection;
    Clock m_clock;
    std::map<OutputAction, QPointer<RunSink>> m_sinks;
};

} // namespace vantrel
