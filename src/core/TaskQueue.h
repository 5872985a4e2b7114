#pragma once

#include <QObject>
#include <QPointer>

#include <coroutine>
#include <deque>

namespace vantrel {

// Lets awaited work run one piece at a time, in the order it asked; a piece holds its turn
// until its Turn goes:
//
//   co_await m_queue.turn();
//   const TaskQueue::Turn turn(&m_queue);
//
// (The Turn is a named local of its own, not the co_await's result: g++ 12 may destroy a
// temporary inside a co_await expression twice.)
// The next piece resumes on a later pass of the event loop. Pieces still waiting when the
// queue goes are never resumed.
class TaskQueue : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    class Turn
    {
    public:
        explicit Turn(TaskQueue *queue) : m_queue(queue) {}
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        ~Turn()
        {
            if (m_queue)
                m_queue->release();
        }

    private:
        QPointer<TaskQueue> m_queue;
    };

    class Awaiter
    {
    public:
        explicit Awaiter(TaskQueue *queue) : m_queue(queue) {}
        bool await_ready() noexcept { return m_queue->tryTake(); }
        void await_suspend(std::coroutine_handle<> waiter) { m_queue->m_waiting.push_back(waiter); }
        void await_resume() const noexcept {}

    private:
        TaskQueue *m_queue;
    };

    Awaiter turn() { return Awaiter(this); }
    // Whether a piece holds its turn now.
    bool busy() const { return m_busy; }

private:
    bool tryTake();
    void release();

    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
};

} // namespace vantrel
