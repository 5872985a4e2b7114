#pragma once

#include "core/platform/Pasteboard.h"

namespace vantrel::platform {

// An in-memory pasteboard with a change counter. Its owner can be made to stop answering:
// readContents() then waits out its deadline and gives none, as with a hung application. It can
// also be made to answer after a while, as an owner in another process does: a deadline shorter
// than that gives none.
class FakePasteboard : public Pasteboard
{
    Q_OBJECT
public:
    using Pasteboard::Pasteboard;

    qint64 changeCount() const override { return m_changeCount; }
    std::optional<QString> text() const override;
    void setText(const QString &text) override;
    PasteboardContents contents() const override { return m_contents; }
    void setContents(const PasteboardContents &contents) override;
    QCoro::Task<std::optional<PasteboardContents>> readContents(std::chrono::milliseconds deadline) override;

    void setAnswering(bool answering) { m_answering = answering; }
    void setAnswerDelay(std::chrono::milliseconds delay) { m_answerDelay = delay; }
    int reads() const { return m_reads; }

private:
    PasteboardContents m_contents;
    qint64 m_changeCount = 0;
    bool m_answering = true;
    std::chrono::milliseconds m_answerDelay{0};
    int m_reads = 0;
};

} // namespace vantrel::platform
