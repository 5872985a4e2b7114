/*
 * A watchdog thread waits up to the limit for the destructor to mark the question answered, and
 * otherwise aborts the whole process with a message naming the question and the limit.
 */
#include "AnswerDeadline.h"

#include <QtGlobal>

namespace vantrel::testing {

AnswerDeadline::AnswerDeadline(const QString &question, std::chrono::milliseconds limit)
    : m_question(question.toUtf8())
    , m_guard([this, limit] {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate covers spurious wakeups and also a notify sent before the thread began
        // waiting, since m_answered is checked first.
        if (!m_done.wait_for(lock, limit, [this] { return m_answered; }))
            qFatal("%s: no answer in %lld ms; the program no longer runs", m_question.constData(), qlonglong(limit.count()));
    })
{
}

AnswerDeadline::~AnswerDeadline()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_answered = true;
    }
    m_done.notify_one();
    m_guard.join();
}

} // namespace vantrel::testing
