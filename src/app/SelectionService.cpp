#include "app/SelectionService.h"

#include "app/SelectionPolicy.h"

#include "core/Environment.h"
#include "core/Log.h"
#include "core/SignalWait.h"
#include "core/platform/AccessibleSelection.h"
#include "core/platform/KeyPoster.h"
#include "core/platform/Pasteboard.h"
#include "core/platform/ScreenReaderPresence.h"
#include "core/platform/WindowFocus.h"
#include "platform/TerminalTable.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <array>
#include <functional>

namespace vantrel {

using platform::CopyMethod;
using platform::Pasteboard;
using platform::PasteboardContents;

namespace {
// A copy that lands after the capture gave up would leave the selection on the user's
// clipboard for good: the first change within the watch puts their clipboard back.
class LateCopyWatch : public QObject
{
    Q_OBJECT
public:
    LateCopyWatch(Pasteboard *board, PasteboardContents previous, milliseconds watch)
        : QObject(board)
        , m_previous(std::move(previous))
    {
        connect(board, &Pasteboard::changeCountChanged, this, [this, board] {
            disconnect(board, nullptr, this, nullptr);
            qCInfo(Log::app) << "SelectionService: a late copy arrived; the clipboard is put back";
            board->setContents(m_previous);
            deleteLater();
        });
        QTimer::singleShot(watch, this, &QObject::deleteLater);
    }

private:
    PasteboardContents m_previous;
};

// Waits until the counter moves past `before` or the deadline passes; true when it moved.
QCoro::Task<bool> changeOf(QPointer<Pasteboard> board, qint64 before, QDeadlineTimer deadline)
{
    while (board && board->changeCount() == before && !deadline.hasExpired())
        co_await waitForSignal(board.data(), &Pasteboard::changeCountChanged,
                               milliseconds(std::max<qint64>(0, deadline.remainingTime())));
    co_return board && board->changeCount() != before;
}

// Puts the user's clipboard back once the caller's work of this turn is under way: the copy is
// handed over at once, and taking the clipboard back (a few X round trips) never holds up the
// request that the caller sends with it. The second hop runs after whatever that work posted
// (the request's own start). The capture keeps its turn until then: no other capture may take
// the copy for the user's clipboard.
void putBackLater(QPointer<Pasteboard> board, PasteboardContents previous, SelectionService *service,
                  std::function<void()> releaseTurn)
{
    const auto putBack = [board, previous = std::move(previous), releaseTurn = std::move(releaseTurn)] {
        if (board)
            board->setContents(previous);
        releaseTurn();
    };
    QTimer::singleShot(0, service, [service, putBack] { QTimer::singleShot(0, service, putBack); });
}

platform::KeyPoster::CopyKey copyKeyOf(CopyMethod method)
{
    switch (method) {
    case CopyMethod::TerminalKeystroke:
        return platform::KeyPoster::CopyKey::ControlShiftC;
    case CopyMethod::CopyKeystroke:
    case CopyMethod::PrimarySelection:
    case CopyMethod::ReaderSelection:
    case CopyMethod::Unserved:
        break;
    }
    return platform::KeyPoster::CopyKey::ControlInsert;
}

QString textOf(const std::optional<PasteboardContents> &contents)
{
    return contents ? SelectionService::normalizedLineEnds(contents->text().value_or(QString())) : QString();
}

// What leaves: the text, or nothing with its reason in the log.
QString outcome(const SelectionPolicy::Verdict &verdict)
{
    if (verdict.text)
        return SelectionService::normalizedLineEnds(*verdict.text);
    qCInfo(Log::app).nospace() << "SelectionService: " << SelectionPolicy::reasonOf(verdict.refusal)
                               << "; nothing is taken";
    return QString();
}

milliseconds leftOf(const QDeadlineTimer &deadline)
{
    return milliseconds(std::max<qint64>(0, deadline.remainingTime()));
}
} // namespace

struct SelectionService::CaptureStart {
    // The window in front at the press is the one to copy from, and the only one the copy
    // keystroke may reach: the user can move on while a slow clipboard holds the capture up.
    std::optional<platform::WindowFocus::WindowClass> windowClass;
    quint64 window = 0;
    std::optional<qint64> process;
    platform::WindowFocus::Toolkit toolkit = platform::WindowFocus::Toolkit::Unknown;
    CopyMethod method = CopyMethod::CopyKeystroke;
};

QString SelectionService::normalizedLineEnds(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

SelectionService::SelectionService(Layers layers, Timing timing, QObject *parent)
    : QObject(parent)
    , m_layers(layers)
    , m_timing(timing)
{
}

SelectionService::~SelectionService() = default;

void SelectionService::releaseTurn()
{
    m_busy = false;
    Q_EMIT turnReleased();
}

QCoro::Task<QString> SelectionService::currentSelection()
{
    QPointer<SelectionService> self(this);
    QPointer<platform::WindowFocus> focus = PlatformLayers::required(m_layers.windowFocus, "window focus");
    QPointer<platform::ScreenReaderPresence> screenReader =
        PlatformLayers::required(m_layers.screenReader, "screen reader presence");
    CaptureStart start;
    if (focus) {
        start.windowClass = focus->focusedWindowClass();
        start.window = focus->focusedWindow();
        start.process = focus->focusedProcess();
        start.toolkit = focus->focusedToolkit();
    }
    const milliseconds turnWait = m_timing.turnWait;
    while (self && self->m_busy) {
        if (!co_await waitForSignal(self.data(), &SelectionService::turnReleased, turnWait))
            co_return QString();
    }
    if (!self || !focus)
        co_return QString();
    m_busy = true;
    auto releaseTurn = qScopeGuard([self] {
        if (self)
            self->releaseTurn();
    });
    delete m_lateCopyWatch;

    // A screen reader started or stopped while this capture waited for its turn counts.
    start.method = platform::TerminalTable::copyMethodFor(
        start.windowClass, screenReader ? screenReader->current() : platform::ScreenReader::Absent);
    if (start.method == CopyMethod::Unserved) {
        qCInfo(Log::app) << "SelectionService: this window has no copy key, and its selection cannot be read; nothing is taken";
        co_return QString();
    }
    if (start.method == CopyMethod::PrimarySelection || start.method == CopyMethod::ReaderSelection)
        co_return co_await readWithoutKeystroke(start);
    // The copy road gives the turn back itself once the user's clipboard is back.
    releaseTurn.dismiss();
    co_return co_await copyWithKeystroke(start);
}

QCoro::Task<QString> SelectionService::readWithoutKeystroke(const CaptureStart &start)
{
    QPointer<SelectionService> self(this);
    // Without a keystroke nothing lands to wait for: the reads together keep to the time one copy
    // is given, and the selection that follows the mouse always has a moment of its own.
    const QDeadlineTimer deadline(m_timing.copyDeadline);
    if (start.method == CopyMethod::PrimarySelection)
        co_return co_await readPrimary(start, nullptr, leftOf(deadline));

    QPointer<platform::AccessibleSelection> accessible =
        PlatformLayers::required(m_layers.accessibleSelection, "accessible selection");
    if (!accessible)
        co_return QString();
    const bool offBus = SelectionPolicy::knownOffBus(start.windowClass, start.toolkit);
    // Only the application in front at the press is asked. A program known to stay off the bus is
    // looked for by its process alone: the bus's active window is then some other application's.
    const platform::SelectionReading reading =
        co_await accessible->selectedText({start.process, !offBus}, leftOf(deadline));
    if (!self)
        co_return QString();
    const SelectionPolicy::ReaderStep step = SelectionPolicy::afterReading(reading, offBus);
    if (!step.readPrimary)
        co_return outcome(step.verdict);
    co_return co_await readPrimary(start, &reading, leftOf(deadline));
}

QCoro::Task<QString> SelectionService::readPrimary(const CaptureStart &, const platform::SelectionReading *reading,
                                                   milliseconds left)
{
    QPointer<SelectionService> self(this);
    QPointer<Pasteboard> primary = PlatformLayers::required(m_layers.primarySelection, "primary selection");
    QPointer<platform::WindowFocus> focus = m_layers.windowFocus;
    // No keystroke: this window has no copy key we may send, and anything sent reaches it. The
    // selection that follows the mouse is global and stays when the focus moves on: it is this
    // window's selection only while this window owns it.
    if (!primary || !focus)
        co_return QString();
    if (!focus->focusedWindowOwnsPrimary())
        co_return outcome(SelectionPolicy::Verdict::refuse(SelectionPolicy::Refusal::PrimaryElsewhere));
    const QDeadlineTimer deadline(std::max(left, primaryReadFloor));
    const platform::WindowFocus::PrimaryAge age = co_await focus->primaryAge(leftOf(deadline));
    if (!self || !primary)
        co_return QString();
    if (const auto refusal = SelectionPolicy::primaryAgeRefusal(age, reading))
        co_return outcome(SelectionPolicy::Verdict::refuse(*refusal));
    const std::optional<PasteboardContents> selection = co_await primary->readTextContents(leftOf(deadline));
    if (!self)
        co_return QString();
    if (!selection)
        co_return outcome(SelectionPolicy::Verdict::refuse(SelectionPolicy::Refusal::NotHandedOver));
    co_return outcome(SelectionPolicy::primaryText(textOf(selection), reading));
}

QCoro::Task<QString> SelectionService::copyWithKeystroke(const CaptureStart &start)
{
    QPointer<SelectionService> self(this);
    QPointer<Pasteboard> board = PlatformLayers::required(m_layers.pasteboard, "pasteboard");
    QPointer<platform::KeyPoster> poster = PlatformLayers::required(m_layers.keyPoster, "key poster");
    const Timing timing = m_timing;
    auto releaseTurn = qScopeGuard([self] {
        if (self)
            self->releaseTurn();
    });
    if (!board || !poster)
        co_return QString();
    // An owner that cannot hand over the user's clipboard now could not take it back either:
    // copy nothing, change nothing.
    const std::optional<PasteboardContents> previous = co_await board->readContents(timing.snapshotDeadline);
    if (!board || !poster || !self)
        co_return QString();
    if (!previous) {
        qCInfo(Log::app) << "SelectionService: the clipboard's owner does not answer; nothing is copied";
        co_return QString();
    }
    const qint64 before = board->changeCount();
    switch (poster->postCopyKeystroke(copyKeyOf(start.method), start.window)) {
    case platform::KeyPoster::Outcome::Posted:
        break;
    case platform::KeyPoster::Outcome::FocusMoved:
        qCInfo(Log::app) << "SelectionService: another window took the focus during the capture; nothing is copied";
        co_return QString();
    case platform::KeyPoster::Outcome::Unavailable:
        co_return QString();
    }

    // The front application copies in its own time: take the copy as soon as it lands.
    const QDeadlineTimer copyDeadline(timing.copyDeadline);
    qint64 seen = before;
    std::optional<PasteboardContents> selection;
    for (;;) {
        const bool copied = co_await changeOf(board, seen, copyDeadline);
        if (!board || !self)
            co_return QString();
        // An unchanged clipboard means nothing was selected: what it holds was copied earlier
        // (possibly a password) and is not the selection.
        if (!copied) {
            qCInfo(Log::app) << "SelectionService: no copy came; nothing was selected";
            self->m_lateCopyWatch = new LateCopyWatch(board, *previous, timing.lateCopyWatch);
            co_return QString();
        }
        seen = board->changeCount();
        // The application that just copied is alive, and may be busy: while a screen reader
        // runs, a terminal answers the reader's questions about the focus our hot key's grab took
        // away and gave back, and hands its copy over only after them.
        selection = co_await board->readTextContents(timing.copyDeadline);
        if (!board || !self)
            co_return QString();
        // A clipboard that emptied (its owner went away; the notice of it can come after the
        // keystroke) is no copy: the copy is still to come.
        if (!selection || !selection->isEmpty())
            break;
    }
    releaseTurn.dismiss();
    putBackLater(board, *previous, self.data(), [self] {
        if (self)
            self->releaseTurn();
    });
    if (!selection)
        co_return outcome(SelectionPolicy::Verdict::refuse(SelectionPolicy::Refusal::NotHandedOver));
    co_return outcome(SelectionPolicy::copied(textOf(selection)));
}

} // namespace vantrel

#include "SelectionService.moc"
