#pragma once

#include "platform/Pasteboard.h"

class QClipboard;

namespace vantrel::platform {

// The CLIPBOARD selection through QClipboard; Qt's change notice drives the counter.
class QtPasteboard : public Pasteboard
{
    Q_OBJECT
public:
    explicit QtPasteboard(QObject *parent = nullptr);

    qint64 changeCount() const override { return m_changeCount; }
    std::optional<QString> text() const override;
    void setText(const QString &text) override;
    PasteboardContents contents() const override;
    void setContents(const PasteboardContents &contents) override;

private:
    QClipboard *m_clipboard = nullptr;
    qint64 m_changeCount = 0;
};

} // namespace vantrel::platform
