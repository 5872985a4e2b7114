#pragma once

#include "platform/Pasteboard.h"

namespace vantrel::platform {

// An in-memory pasteboard with a change counter.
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

private:
    PasteboardContents m_contents;
    qint64 m_changeCount = 0;
};

} // namespace vantrel::platform
