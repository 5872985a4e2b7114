#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vantrel::testing {

// A question this very process never answers stops it for good: its one thread goes round and
// round inside Qt, and the test's wait with it. From another thread, this ends the program with
// the question once the answer is late by far, so a hang is reported as the question that hung.
// Lives as long as the question is asked.
class AnswerDeadline
{
public:
    AnswerDeadline(const QString &question, std::chrono::milliseconds limit);
    ~AnswerDeadline();
    AnswerDeadline(const AnswerDeadline &) = delete;
    AnswerDeadline &operator=(const AnswerDeadline &) = delete;

private:
    QByteArray m_question;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_answered = false;
    std::thread m_guard;
};

} // namespace vantrel::testing
