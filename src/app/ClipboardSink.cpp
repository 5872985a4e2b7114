/*
 * Sends each clipboard run's answer to the pasteboard. It also raises start and finish signals,
 * which the delegate, when one is given, turns into its processing animation. A successful run
 * replaces the clipboard text, and a failed one is only logged. Both outcomes report the run as
 * unseen.
 */
#include "app/ClipboardSink.h"

#include "app/AppDelegate.h"
#include "app/RunOutcomeText.h"
#include "core/Console.h"
#include "execution/ExecutionText.h"
#include "execution/PromptExecutionError.h"
#include "core/platform/Pasteboard.h"

namespace vantrel {

ClipboardSink::ClipboardSink(platform::Pasteboard *pasteboard, AppDelegate *animation, QObject *parent)
    : RunSink(parent)
    , m_pasteboard(pasteboard)
{
    // Without a delegate the signals still fire but nothing animates.
    if (animation) {
        connect(this, &ClipboardSink::processingStarted, animation, &AppDelegate::startProcessingAnimation);
        connect(this, &ClipboardSink::processingFinished, animation, &AppDelegate::stopProcessingAnimation);
    }
}

void ClipboardSink::runStarting(const SinkRun &)
{
    Q_EMIT processingStarted();
}

RunSink::Ending ClipboardSink::runFinished(const SinkRun &, const Result<PromptExecutionResult> &result)
{
    // Emitted before the result is examined, so failed runs also count down the delegate's run
    // counter and the animation can stop.
    Q_EMIT processingFinished();
    if (!result.isSuccess()) {
        Console::line(AppDelegate::consolePrefix + QStringLiteral("Copy action error: ")
                      + RunOutcomeText::executionError(result.error()).errorDescription());
        return Ending::Unseen;
    }
    const QString text = result.value().text;
    Console::line(AppDelegate::consolePrefix + QStringLiteral("Copy action - response length: %1").arg(ExecutionText::characterCount(text)));
    // With no pasteboard the text is not written, but the copy messages are still logged.
    if (m_pasteboard)
        m_pasteboard->setText(text);
    Console::line(AppDelegate::consolePrefix + QStringLiteral("Response copied to clipboard"));
    Console::line(AppDelegate::consolePrefix + QStringLiteral("Content copied to clipboard"));
    return Ending::Unseen;
}

} // namespace vantrel
