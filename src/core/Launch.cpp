/*
 * Keeps a count of running launched tasks, raised by each RunningTask's constructor and lowered by
 * its destructor. It also logs an exception that escaped a detached task, with the owner's class
 * name, or whether any owner was given.
 */
#include "core/Launch.h"

#include "core/Error.h"
#include "core/Log.h"

#include <QMetaObject>

namespace vantrel {

namespace {
int runningTasks = 0;
}

int runningBackgroundTasks()
{
    return runningTasks;
}

namespace detail {

RunningTask::RunningTask()
{
    ++runningTasks;
}

RunningTask::~RunningTask()
{
    --runningTasks;
}

void reportEscapedTask(const QPointer<QObject> &context, bool contextWasSet, std::exception_ptr error)
{
    const QString owner = context ? QString::fromLatin1(context->metaObject()->className())
                        : contextWasSet ? QStringLiteral("a destroyed object")
                                        : QStringLiteral("no owner");
    const QString text = errorText(error);
    const QString what = text.isEmpty() ? QStringLiteral("an unknown exception") : Log::priv(text);
    qCWarning(Log::app()).noquote() << QStringLiteral("A background task of %1 failed: %2").arg(owner, what);
}

} // namespace detail
} // namespace vantrel
