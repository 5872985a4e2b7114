#pragma once

#include "platform/QtPasteboard.h"

#include <memory>

namespace vantrel::platform {

class X11SelectionReader;
class X11SelectionOwner;

// A selection as X11 holds it: contents are read target by target with their exact bytes
// (without blocking the event loop, an owner that does not answer runs into a deadline) and
// put back the same way by an owner of our own. Text in and out, and change notices, go
// through Qt.
class X11Pasteboard : public QtPasteboard
{
    Q_OBJECT
public:
    explicit X11Pasteboard(QClipboard::Mode mode = QClipboard::Clipboard, QObject *parent = nullptr);
    ~X11Pasteboard() override;

    // Reads with a short deadline, waiting on its own connection only.
    PasteboardContents contents() const override;
    void setContents(const PasteboardContents &contents) override;
    QCoro::Task<std::optional<PasteboardContents>> readContents(std::chrono::milliseconds deadline) override;
    QCoro::Task<std::optional<PasteboardContents>> readTextContents(std::chrono::milliseconds deadline) override;

    // The window that owns the selection now; 0 when nobody does.
    std::uint32_t owner() const;

protected:
    void onQtChange() override;

private:
    // Each talks to the X server on a connection of its own, opened at first use: opening them
    // with the application would hold its first window up by dozens of round trips.
    X11SelectionReader &reader() const;
    X11SelectionOwner &selectionOwner();

    mutable std::unique_ptr<X11SelectionReader> m_reader;
    std::unique_ptr<X11SelectionOwner> m_owner;
};

} // namespace vantrel::platform
