#include "app/ShortcutDispatcher.h"

#include "account/AuthContext.h"
#include "app/AppDelegate.h"
#include "app/RunOutcomeText.h"
#include "core/Console.h"
#include "core/Launch.h"
#include "core/Log.h"
#include "core/platform/FocusReturn.h"
#include "core/platform/Pasteboard.h"
#include "execution/ExecutionText.h"
#include "execution/PromptExecutionError.h"
#include "execution/PromptExecutionService.h"
#include "shortcuts/ActionCounters.h"
#include "shortcuts/ShortcutV2.h"

namespace vantrel {

const QString ShortcutDispatcher::defaultModel = QStringLiteral("gemini-2.5-flash");

ShortcutDispatcher::ShortcutDispatcher(Services services, SelectionReader selection, Clock clock, QUrl downloadPage,
                                       QObject *parent)
    : QObject(parent)
    , m_auth(services.auth)
    , m_execution(services.execution)
    , m_counters(services.counters)
    , m_pasteboard(services.pasteboard)
    , m_focusReturn(services.focusReturn)
    , m_selection(std::move(selection))
    , m_clock(std::move(clock))
    , m_downloadPage(std::move(downloadPage))
{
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
        Q_EMIT self->beepRequested();
        co_return;
    }
    // The capture takes a moment: a sign-out meanwhile still stops the run.
    if (!self->m_auth || !self->m_auth->isAuthenticated()) {
        qCCritical(Log::auth(), "User not authenticated, cannot execute shortcut");
        co_return;
    }

    const QString prompt = buildPrompt(shortcut.promptTemplate, selection, self->m_clock());
    Console::line(AppDelegate::consolePrefix + QStringLiteral("Action: ") + shortcut.action);
    const QString model = shortcut.llmModel.isEmpty() ? defaultModel : shortcut.llmModel;
    if (shortcut.isClipboardAction())
        co_await self->processAndCopyToClipboard(prompt, model, shortcut);
    else
        co_await self->processAndShowPopup(prompt, model, shortcut);
}

QCoro::Task<void> ShortcutDispatcher::processAndShowPopup(QString prompt, QString model, Shortcut shortcut)
{
    Console::line(AppDelegate::consolePrefix + QStringLiteral("Processing shortcut for popup: ") + Log::priv(shortcut.name));
    const QString id = requestId(shortcut.id, m_clock());
    QPointer<ShortcutDispatcher> self = this;
    if (m_execution) {
        const QUrl downloadPage = m_downloadPage;
        m_execution->executePromptWithLoading(
            prompt, model, shortcut.id, popupMaxTokens, QStringLiteral("popup"), id,
            [self, id, downloadPage](Result<PromptExecutionResult> result) {
                if (!self)
                    return;
                if (!result.isSuccess()) {
                    Q_EMIT self->popupAnswered(PopupAnswer{
                        id, RunOutcomeText::popupFailure(RunOutcomeText::executionError(result.error()), downloadPage), false});
                    return;
                }
                if (self->m_counters)
                    self->m_counters->incrementActionsToday();
                Q_EMIT self->popupAnswered(PopupAnswer{id, result.value().text, true});
            });
    }
    // The window opens empty, once the request is under way, and waits for its answer under
    // the loading overlay.
    if (self)
        Q_EMIT resultWindowRequested(shortcut.name, model, id);
    co_return;
}

QCoro::Task<void> ShortcutDispatcher::processAndCopyToClipboard(QString prompt, QString model, Shortcut shortcut)
{
    Console::line(AppDelegate::consolePrefix + QStringLiteral("Processing shortcut for clipboard: ") + Log::priv(shortcut.name));
    Q_EMIT clipboardRunStarted();
    const QString id = requestId(shortcut.id, m_clock());
    if (!m_execution) {
        Q_EMIT clipboardRunFinished();
        co_return;
    }
    QPointer<ShortcutDispatcher> self = this;
    m_execution->executePromptWithLoading(
        prompt, model, shortcut.id, clipboardMaxTokens, QStringLiteral("clipboard"), id,
        [self](Result<PromptExecutionResult> result) {
            if (!self)
                return;
            Q_EMIT self->clipboardRunFinished();
            if (!result.isSuccess()) {
                Console::line(AppDelegate::consolePrefix + QStringLiteral("Copy action error: ")
                              + RunOutcomeText::executionError(result.error()).errorDescription());
                Q_EMIT self->beepRequested();
                return;
            }
            const QString text = result.value().text;
            Console::line(AppDelegate::consolePrefix + QStringLiteral("Copy action - response length: %1")
                              .arg(ExecutionText::characterCount(text)));
            if (self->m_pasteboard)
                self->m_pasteboard->setText(text);
            Console::line(AppDelegate::consolePrefix + QStringLiteral("Response copied to clipboard"));
            if (self->m_counters)
                self->m_counters->incrementActionsToday();
            Q_EMIT self->beepRequested();
            Console::line(AppDelegate::consolePrefix + QStringLiteral("Content copied to clipboard"));
        });
    co_return;
}

} // namespace vantrel
