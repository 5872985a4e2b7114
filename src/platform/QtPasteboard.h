#pragma once

#include "core/platform/Pasteboard.h"

#include <QClipboard>

namespace vantrel::platform {

// A selection through QClipboard (the CLIPBOARD selection unless told otherwise); Qt's change
// notice drives the counter.
class QtPasteboard : public Pasteboard
{
    Q_OBJECT
public:
    explicit QtPasteboard(QObject *parent = nullptr);
    explicit QtPasteboard(QClipboard::Mode mode, QObject *parent = nullptr);

    qint64 changeCount() const override { return m_changeCount; }
    std::optional<QString> text() const override;
    void setText(const QString &text) override;
    PasteboardContents contents() const override;
    void setContents(const PasteboardContents &contents) override;

protected:
    QClipboard::Mode mode() const { return m_mode; }
    // Qt saw the selection change hands; counts it unless a subclass knows better.
    virtual void onQtChange();
    void countChange();

private:
    QClipboard *m_clipboard = nullptr;
    QClipboard::Mode m_mode = QClipboard::Clipboard;
    qint64 m_changeCount = 0;
};

} // namespace vantrel::platform
