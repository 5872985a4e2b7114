/*
 * An in-memory pasteboard where each write replaces the contents, raises the change counter and
 * emits changeCountChanged. readContents plays a slow or silent owner with a timer.
 */
#include "platform/fake/FakePasteboard.h"

#include <QPointer>
#include <QTimer>

#include <QCoroTimer>

namespace vantrel::platform {

std::optional<QString> FakePasteboard::text() const
{
    return m_contents.text();
}

void FakePasteboard::setText(const QString &text)
{
    PasteboardContents contents;
    contents.formats.append({QStringLiteral("text/plain"), text.toUtf8()});
    setContents(contents);
}

void FakePasteboard::setContents(const PasteboardContents &contents)
{
    m_contents = contents;
    ++m_changeCount;
    Q_EMIT changeCountChanged();
}

QCoro::Task<std::optional<PasteboardContents>> FakePasteboard::readContents(std::chrono::milliseconds deadline)
{
    ++m_reads;
    // Example: with a 200 ms delay and a 100 ms deadline there is no answer, and the timer runs
    // the full 100 ms before giving nullopt.
    const bool answers = m_answering && m_answerDelay <= deadline;
    if (answers && m_answerDelay.count() == 0)
        co_return PasteboardContents(m_contents); // a copy: co_return would move the member away
    // The pasteboard may be destroyed while the coroutine waits; the guard turns that into no
    // answer.
    QPointer<FakePasteboard> self(this);
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(answers ? m_answerDelay : deadline);
    co_await timer;
    if (!answers || !self)
        co_return std::nullopt;
    co_return PasteboardContents(m_contents);
}

} // namespace vantrel::platform
