#pragma once

#include "core/Result.h"
#include "execution/PromptExecutionService.h"

#include <QObject>
#include <QString>

namespace vantrel {

// One shortcut run as the dispatcher hands it to the sink of its output action.
struct SinkRun {
    QString shortcutName;
    QString model;
    QString requestId;
};

// Where the answer of a run goes: one sink for each output action. The dispatcher sends the
// request with the sink's token limit, tells the sink when the run starts and when its request
// is under way, and hands it the run's one result.
class RunSink : public QObject
{
    Q_OBJECT
public:
    // What a finished run leaves the user: an answer to see, or nothing (then a beep says the
    // run ended).
    enum class Ending { Shown, Unseen };

    using QObject::QObject;

    virtual qint64 maxTokens() const = 0;
    // Before the request goes out.
    virtual void runStarting(const SinkRun &run);
    // The request is under way: its answer comes on a later turn.
    virtual void runUnderWay(const SinkRun &run);
    virtual Ending runFinished(const SinkRun &run, const Result<PromptExecutionResult> &result) = 0;
};

} // namespace vantrel
