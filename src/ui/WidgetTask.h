#pragma once

#include "core/Log.h"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace vantrel {

// Starts a coroutine on behalf of a widget (or any QObject) and hands its outcome to the widget
// only while the widget lives: the continuation and the error handler are skipped once the
// widget is destroyed, so a window closed during a request is never touched by its answer.
// An exception without a handler is logged, never lost.
//
//     WidgetTask::start(this, store->reload(), [this](int count) { m_count->setNum(count); });
class WidgetTask
{
public:
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    template<typename T, typename Then>
    static void start(QObject *context, QCoro::Task<T> task, Then then, ErrorHandler onError = {})
    {
        // The runner's parameters live in its frame, so nothing here dangles.
        run<T, Then>(QPointer<QObject>(context), std::move(task), std::move(then), std::move(onError));
    }

private:
    template<typename T, typename Then>
    static QCoro::Task<void> run(QPointer<QObject> context, QCoro::Task<T> task, Then then, ErrorHandler onError)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                if (context)
                    then();
            } else {
                T value = co_await task;
                if (context)
                    then(std::move(value));
            }
        } catch (...) {
            if (context && onError)
                onError(std::current_exception());
            else
                qCWarning(Log::ui(), "A view's task failed%s", context ? "" : " after the view was closed");
        }
    }
};

} // namespace vantrel
