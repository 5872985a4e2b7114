#include "platform/x11/X11Pasteboard.h"

#include "platform/x11/X11SelectionOwner.h"
#include "platform/x11/X11SelectionReader.h"

#include "core/Log.h"

#include <QElapsedTimer>

namespace vantrel::platform {

namespace {
constexpr std::chrono::milliseconds kBlockingReadDeadline{250};
// How long quitting waits for the clipboard manager to copy the clipboard: a manager that
// hangs must not keep the application (or the session's logout) from ending.
constexpr std::chrono::milliseconds kClipboardManagerDeadline{2000};

QByteArray selectionName(QClipboard::Mode mode)
{
    return mode == QClipboard::Selection ? QByteArrayLiteral("PRIMARY") : QByteArrayLiteral("CLIPBOARD");
}
} // namespace

X11Pasteboard::X11Pasteboard(QClipboard::Mode mode, QObject *parent)
    : QtPasteboard(mode, parent)
{
}

X11Pasteboard::~X11Pasteboard()
{
    // The user's clipboard, put back after a capture, is ours to keep until we quit: then it
    // goes to the clipboard manager, as every X11 application's clipboard does.
    if (mode() != QClipboard::Clipboard || !m_owner)
        return;
    QElapsedTimer clock;
    clock.start();
    const X11SelectionOwner::HandOver handOver = m_owner->handToClipboardManager(kClipboardManagerDeadline);
    const qint64 ms = clock.elapsed();
    switch (handOver) {
    case X11SelectionOwner::HandOver::NothingHeld:
        break;
    case X11SelectionOwner::HandOver::NoManager:
        qCInfo(Log::platform) << "X11Pasteboard: no clipboard manager runs; the clipboard goes with the application";
        break;
    case X11SelectionOwner::HandOver::Saved:
        qCInfo(Log::platform) << "X11Pasteboard: the clipboard manager took the clipboard in" << ms << "ms";
        break;
    case X11SelectionOwner::HandOver::Copied:
        qCInfo(Log::platform) << "X11Pasteboard: the clipboard manager copied every format of the clipboard in" << ms
                              << "ms, without saying so";
        break;
    case X11SelectionOwner::HandOver::Incomplete:
        qCInfo(Log::platform) << "X11Pasteboard: the clipboard manager copied only some formats of the clipboard in" << ms
                              << "ms; the others are lost";
        break;
    case X11SelectionOwner::HandOver::Refused:
        qCInfo(Log::platform) << "X11Pasteboard: the clipboard manager refused the clipboard; the clipboard is lost";
        break;
    case X11SelectionOwner::HandOver::Unanswered:
        qCInfo(Log::platform) << "X11Pasteboard: the clipboard manager did not answer in" << ms
                              << "ms; the clipboard is lost";
        break;
    }
}

X11SelectionReader &X11Pasteboard::reader() const
{
    if (!m_reader)
        m_reader = std::make_unique<X11SelectionReader>(selectionName(mode()));
    return *m_reader;
}

X11SelectionOwner &X11Pasteboard::selectionOwner()
{
    if (!m_owner)
        m_owner = std::make_unique<X11SelectionOwner>(selectionName(mode()));
    return *m_owner;
}

std::uint32_t X11Pasteboard::owner() const
{
    return reader().owner();
}

void X11Pasteboard::onQtChange()
{
    // Our own owner taking the selection was counted when it did; Qt's notice of it is an echo.
    if (m_owner && m_owner->isConnected() && owner() == m_owner->window())
        return;
    countChange();
}

PasteboardContents X11Pasteboard::contents() const
{
    if (!reader().isConnected())
        return QtPasteboard::contents();
    return m_reader->readBlocking(kBlockingReadDeadline).value_or(PasteboardContents{});
}

void X11Pasteboard::setContents(const PasteboardContents &contents)
{
    if (!selectionOwner().isConnected()) {
        QtPasteboard::setContents(contents);
        return;
    }
    m_owner->own(contents);
    countChange();
}

QCoro::Task<std::optional<PasteboardContents>> X11Pasteboard::readContents(std::chrono::milliseconds deadline)
{
    if (!reader().isConnected())
        co_return QtPasteboard::contents();
    co_return co_await m_reader->read(deadline);
}

QCoro::Task<std::optional<PasteboardContents>> X11Pasteboard::readTextContents(std::chrono::milliseconds deadline)
{
    if (!reader().isConnected())
        co_return QtPasteboard::contents();
    co_return co_await m_reader->read(deadline, X11SelectionReader::Scope::Text);
}

} // namespace vantrel::platform
