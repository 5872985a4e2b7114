#pragma once

#include "app/RunSink.h"

#include <QPointer>

namespace vantrel {

class AppDelegate;

namespace platform {
class Pasteboard;
}

// The clipboard action: the answer replaces the clipboard, and the status icon's processing
// animation runs while the run lasts. A failed run leaves the clipboard as it was.
class ClipboardSink : public RunSink
{
    Q_OBJECT
public:
    static constexpr qint64 tokenLimit = 8192;

    // The delegate, when given, animates the status icon for the sink's runs.
    ClipboardSink(platform::Pasteboard *pasteboard, AppDelegate *animation, QObject *parent = nullptr);

    qint64 maxTokens() const override { return tokenLimit; }
    void runStarting(const SinkRun &run) override;
    Ending runFinished(const SinkRun &run, const Result<PromptExecutionResult> &result) override;

Q_SIGNALS:
    // A clipboard run starts and ends: the status icon's processing animation.
    void processingStarted();
    void processingFinished();

private:
    QPointer<platform::Pasteboard> m_pasteboard;
};

} // namespace vantrel
