#include "app/ShortcutDispatcher.h"

#include "account/AuthContext.h"
#include "app/AppDelegate.h"
#include "app/RunSink.h"
#include "core/Console.h"
#include "core/Launch.h"
#include "core/Log.h"
#include "core/platform/FocusReturn.h"
#include "execution/ExecutionText.h"
#include "execution/PromptExecutionService.h"
#include "shortcuts/ActionCounters.h"
#include "shortcuts/ShortcutV2.h"

namespace vantrel {

const QString ShortcutDispatcher::defaultModel = QStringLiteral("gemini-2.5-flash");

ShortcutDispatcher::ShortcutDispatcher(Services services, SelectionReader selection, Clock clock, QObject *parent)
    : QObject(parent)
    , m_auth(services.auth)
    , m_execution(services.execution)
    , m_counters(services.counters)
    , m_focusReturn(services.focusReturn)
    , m_selection(std::move(selection))
    , m_clock(std::move(clock))
{
}

void ShortcutDispatcher::setSink(OutputAction action, RunSink *sink)
{
    m_sinks[action] = sink;
}

QString ShortcutDispatcher::buildPrompt(const QString &promptTemplate, const QString &selection, const QDateTime &now)
{
    QString prompt = ExecutionText::trimmed(promptTemplate);
    if (!prompt.isEmpty())
        prompt += QStringLiteral("\n\n");
    prompt += ExecutionText::trimmed(selection);
    return prompt.replace(QStringLiteral("{{now}}"), toISOString(now));
}

QString ShortcutDispatcher::requestId(const QString &shortcutId, const QDateTime &now)
{
    return shortcutId + QLatin1Char('_') + ExecutionText::secondsSinceEpoch(now);
}

void ShortcutDispatcher::trigger(const Shortcut &shortcut)
{
    // The focus may have to go back there later: after the user clicked the result window.
    if (m_focusReturn)
        m_focusReturn->rememberFocusedWindow();
    launch(executeShortcut(shortcut), this);
}

QCoro::Task<void> ShortcutDispatcher::executeShortcut(Shortcut shortcut)
{
    QPointer<ShortcutDispatcher> self = this;
    qCInfo(Log::app(), "Executing shortcut: %s", qPrintable(Log::priv(shortcut.name)));
    // Only the published sign-in state decides. A run never signs the user back in: a sign-out
    // the user asked for holds even while the session manager still has a user.
    if (!m_auth || !m_auth->isAuthenticated()) {
        qCCritical(Log::auth(), "User not authenticated, cannot execute shortcut");
        co_return;
    }

    // g++ 12 miscompiles a co_await inside a conditional expression: keep it a statement.
    const SelectionReader read = m_selection;
    QString selection;
    if (read)
        selection = co_await read();
    if (!self)
        co_return;
    if (ExecutionText::trimmed(selection).isEmpty()) {
        Q_EMIT self->nothingSelected();
        if (!self)
            co_return;
        Q_EMIT self->beepRequested();
        co_return;
    }
    // The capture takes a moment: a sign-out meanwhile still stops the run.
    if (!self->m_auth || !self->m_auth->isAuthenticated()) {
        qCCritical(Log::auth(), "User not authenticated, cannot execute shortcut");
        co_return;
    }

    const QString prompt = buildPrompt(shortcut.promptTemplate, selection, self->m_clock());
    Console::line(AppDelegate::consolePrefix + QStringLiteral("Action: ") + wire::word(shortcut.action));
    const QString model = shortcut.llmModel.isEmpty() ? defaultModel : shortcut.llmModel;
    self->handOver(prompt, model, shortcut);
}

void ShortcutDispatcher::handOver(const QString &prompt, const QString &model, const Shortcut &shortcut)
{
    const auto found = m_sinks.find(shortcut.action);
    RunSink *sink = found == m_sinks.end() ? nullptr : found->second.data();
    if (!sink) {
        // Never another action in its place: the answer would go somewhere the user did not choose.
        Console::line(QStringLiteral("ShortcutDispatcher: No output for action: ") + wire::word(shortcut.action));
        Q_EMIT beepRequested();
        return;
    }
    if (!m_execution)
        return;
    Console::line(AppDelegate::consolePrefix
                  + QStringLiteral("Processing shortcut for %1: %2").arg(wire::word(shortcut.action), Log::priv(shortcut.name)));
    const SinkRun run{shortcut.name, model, requestId(shortcut.id, m_clock())};
    sink->runStarting(run);
    QPointer<ShortcutDispatcher> self = this;
    QPointer<RunSink> guardedSink = sink;
    m_execution->executePromptWithLoading(
        prompt, model, shortcut.id, sink->maxTokens(), shortcut.action, run.requestId,
        [self, guardedSink, run](Result<PromptExecutionResult> result) {
            if (!self || !guardedSink)
                return;
            // An answer counts as an action before any sink hands it on.
            if (result.isSuccess() && self->m_counters)
                self->m_counters->incrementActionsToday();
            const RunSink::Ending ending = guardedSink->runFinished(run, result);
            if (ending == RunSink::Ending::Unseen)
                Q_EMIT self->beepRequested();
        });
    sink->runUnderWay(run);
}

} // namespace vantrel
