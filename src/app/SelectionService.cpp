#include "app/SelectionService.h"

#include "core/Environment.h"
#include "core/Log.h"
#include "core/SignalWait.h"
#include "platform/KeyPoster.h"
#include "platform/Pasteboard.h"
#include "platform/TerminalTable.h"
#include "platform/WindowFocus.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

namespace vantrel {

using platform::CopyMethod;
using platform::Pasteboard;
using platform::PasteboardContents;

namespace {
Pasteboard *pasteboard(Environment &env)
{
    return PlatformLayers::required(env.platform.pasteboard, "pasteboard");
}

Pasteboard *primarySelection(Environment &env)
{
    return PlatformLayers::required(env.platform.primarySelection, "primary selection");
}

platform::KeyPoster *keyPoster(Environment &env)
{
    return PlatformLayers::required(env.platform.keyPoster, "key poster");
}

platform::WindowFocus *windowFocus(Environment &env)
{
    return PlatformLayers::required(env.platform.windowFocus, "window focus");
}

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

// Captures take turns. Overlapping ones would take each other's copied selection for the
// user's clipboard, and read the clipboard that the other one put back as their selection.
class CaptureTurns : public QObject
{
    Q_OBJECT
public:
    bool busy = false;
    // A capture of its own takes a fresh snapshot and puts that back, late copy or not.
    QPointer<LateCopyWatch> lateCopyWatch;

Q_SIGNALS:
    void released();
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
void putBackLater(QPointer<Pasteboard> board, PasteboardContents previous, QPointer<CaptureTurns> turns)
{
    const auto putBack = [board, previous = std::move(previous), turns] {
        if (board)
            board->setContents(previous);
        if (turns) {
            turns->busy = false;
            Q_EMIT turns->released();
        }
    };
    QTimer::singleShot(0, turns.data(), [turns, putBack] { QTimer::singleShot(0, turns.data(), putBack); });
}

QString textOf(const std::optional<PasteboardContents> &contents)
{
    return contents ? SelectionService::normalizedLineEnds(contents->text().value_or(QString())) : QString();
}
} // namespace

QString SelectionService::normalizedLineEnds(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

bool SelectionService::isCapturing()
{
    return Environment::current().instance<CaptureTurns>()->busy;
}

QCoro::Task<QString> SelectionService::currentSelection()
{
    Environment &env = Environment::current();
    QPointer<Pasteboard> board = pasteboard(env);
    QPointer<Pasteboard> primary = primarySelection(env);
    QPointer<platform::KeyPoster> poster = keyPoster(env);
    QPointer<platform::WindowFocus> focus = windowFocus(env);
    const Intervals intervals = env.intervals;
    // The window in front at the press is the one to copy from, and the only one the copy
    // keystroke may reach: the user can move on while a slow clipboard holds the capture up.
    const std::optional<platform::WindowFocus::WindowClass> windowClass = focus ? focus->focusedWindowClass() : std::nullopt;
    const quint64 window = focus ? focus->focusedWindow() : 0;

    QPointer<CaptureTurns> turns = env.instance<CaptureTurns>();
    while (turns && turns->busy) {
        if (!co_await waitForSignal(turns.data(), &CaptureTurns::released, intervals.signalWait))
            co_return QString();
    }
    if (!turns || !board || !poster || !focus)
        co_return QString();
    turns->busy = true;
    auto releaseTurn = qScopeGuard([turns] {
        if (turns) {
            turns->busy = false;
            Q_EMIT turns->released();
        }
    });
    delete turns->lateCopyWatch;

    const CopyMethod method = platform::TerminalTable::copyMethodFor(windowClass);
    if (method == CopyMethod::PrimarySelection) {
        // No keystroke: this terminal has no copy key, and anything sent reaches its program.
        // The selection that follows the mouse is global and stays when the focus moves on:
        // it is this terminal's selection only while this terminal owns it.
        if (!primary || !focus->focusedWindowOwnsPrimary())
            co_return QString();
        // A highlight the user clicked away is no selection, though the terminal still owns it.
        if (!co_await focus->primaryStillShown(intervals.selectionCopyDeadline) || !primary) {
            qCInfo(Log::app) << "SelectionService: the terminal's selection is older than the last click; nothing is taken";
            co_return QString();
        }
        const std::optional<PasteboardContents> selection = co_await primary->readTextContents(intervals.selectionCopyDeadline);
        if (!selection)
            qCInfo(Log::app) << "SelectionService: the terminal did not hand over its selection in time";
        co_return textOf(selection);
    }

    // An owner that cannot hand over the user's clipboard now could not take it back either:
    // copy nothing, change nothing.
    const std::optional<PasteboardContents> previous = co_await board->readContents(intervals.selectionSnapshotDeadline);
    if (!board || !poster || !turns)
        co_return QString();
    if (!previous) {
        qCInfo(Log::app) << "SelectionService: the clipboard's owner does not answer; nothing is copied";
        co_return QString();
    }
    const qint64 before = board->changeCount();
    const auto key = method == CopyMethod::TerminalKeystroke ? platform::KeyPoster::CopyKey::ControlShiftC
                                                              : platform::KeyPoster::CopyKey::ControlInsert;
    switch (poster->postCopyKeystroke(key, window)) {
    case platform::KeyPoster::Outcome::Posted:
        break;
    case platform::KeyPoster::Outcome::FocusMoved:
        qCInfo(Log::app) << "SelectionService: another window took the focus during the capture; nothing is copied";
        co_return QString();
    case platform::KeyPoster::Outcome::Unavailable:
        co_return QString();
    }

    // The front application copies in its own time: take the copy as soon as it lands.
    const QDeadlineTimer copyDeadline(intervals.selectionCopyDeadline);
    qint64 seen = before;
    std::optional<PasteboardContents> selection;
    for (;;) {
        const bool copied = co_await changeOf(board, seen, copyDeadline);
        if (!board || !turns)
            co_return QString();
        // An unchanged clipboard means nothing was selected: what it holds was copied earlier
        // (possibly a password) and is not the selection.
        if (!copied) {
            qCInfo(Log::app) << "SelectionService: no copy came; nothing was selected";
            turns->lateCopyWatch = new LateCopyWatch(board, *previous, intervals.selectionLateCopyWatch);
            co_return QString();
        }
        seen = board->changeCount();
        selection = co_await board->readTextContents(intervals.selectionSnapshotDeadline);
        if (!board || !turns)
            co_return QString();
        // A clipboard that emptied (its owner went away; the notice of it can come after the
        // keystroke) is no copy: the copy is still to come.
        if (!selection || !selection->isEmpty())
            break;
    }
    releaseTurn.dismiss();
    putBackLater(board, *previous, turns);
    co_return textOf(selection);
}

} // namespace vantrel

#include "SelectionService.moc"
