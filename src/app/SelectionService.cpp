#include "app/SelectionService.h"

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

// A password field that puts its selection anywhere puts its mask there: one mask character per
// character it holds. A text made of nothing else tells nothing an action could use.
bool isPasswordMask(const QString &text)
{
    static constexpr std::array<char16_t, 5> kMasks{u'\u25CF', u'\u2022', u'\u2731', u'\u2217', u'*'};
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return std::find(kMasks.cbegin(), kMasks.cend(), c.unicode()) != kMasks.cend();
    });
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
    QPointer<Pasteboard> board = PlatformLayers::required(m_layers.pasteboard, "pasteboard");
    QPointer<Pasteboard> primary = PlatformLayers::required(m_layers.primarySelection, "primary selection");
    QPointer<platform::KeyPoster> poster = PlatformLayers::required(m_layers.keyPoster, "key poster");
    QPointer<platform::WindowFocus> focus = PlatformLayers::required(m_layers.windowFocus, "window focus");
    QPointer<platform::ScreenReaderPresence> screenReader =
        PlatformLayers::required(m_layers.screenReader, "screen reader presence");
    const Timing timing = m_timing;
    // The window in front at the press is the one to copy from, and the only one the copy
    // keystroke may reach: the user can move on while a slow clipboard holds the capture up.
    const std::optional<platform::WindowFocus::WindowClass> windowClass = focus ? focus->focusedWindowClass() : std::nullopt;
    const quint64 window = focus ? focus->focusedWindow() : 0;
    const std::optional<qint64> process = focus ? focus->focusedProcess() : std::nullopt;

    while (self && self->m_busy) {
        if (!co_await waitForSignal(self.data(), &SelectionService::turnReleased, timing.turnWait))
            co_return QString();
    }
    if (!self || !board || !poster || !focus)
        co_return QString();
    m_busy = true;
    auto releaseTurn = qScopeGuard([self] {
        if (self)
            self->releaseTurn();
    });
    delete m_lateCopyWatch;

    // A screen reader started or stopped while this capture waited for its turn counts.
    const CopyMethod method = platform::TerminalTable::copyMethodFor(
        windowClass, screenReader ? screenReader->current() : platform::ScreenReader::Absent);
    if (method == CopyMethod::Unserved) {
        qCInfo(Log::app) << "SelectionService: this window has no copy key, and its selection cannot be read; nothing is taken";
        co_return QString();
    }
    if (method == CopyMethod::PrimarySelection || method == CopyMethod::ReaderSelection) {
        // Without a keystroke nothing lands to wait for: the reads together keep to the time one
        // copy is given, and the selection that follows the mouse always has a moment of its own.
        const QDeadlineTimer deadline(timing.copyDeadline);
        const auto left = [&deadline] { return milliseconds(std::max<qint64>(0, deadline.remainingTime())); };
        platform::SelectionReading reading;
        if (method == CopyMethod::ReaderSelection) {
            // Only the application in front at the press is asked: its process, as its window tells it.
            QPointer<platform::AccessibleSelection> accessible =
                PlatformLayers::required(m_layers.accessibleSelection, "accessible selection");
            if (process) {
                using Kind = platform::SelectionReading::Kind;
                reading = co_await accessible->selectedText(*process, left());
                if (!self || !focus)
                    co_return QString();
                switch (reading.kind) {
                case Kind::Selected:
                    if (isPasswordMask(reading.text)) {
                        qCInfo(Log::app) << "SelectionService: the selection is a password field's mask; nothing is taken";
                        co_return QString();
                    }
                    co_return normalizedLineEnds(reading.text);
                case Kind::NothingSelected:
                    // The application tells what is selected now: an older selection it still
                    // holds for the mouse is not it.
                    co_return QString();
                case Kind::Withheld:
                    qCInfo(Log::app) << "SelectionService: the focused control is a password field; nothing is taken";
                    co_return QString();
                case Kind::Untold:
                    break;
                }
            }
        }
        // No keystroke: this window has no copy key we may send, and anything sent reaches it.
        // The selection that follows the mouse is global and stays when the focus moves on:
        // it is this window's selection only while this window owns it.
        if (!primary || !focus->focusedWindowOwnsPrimary())
            co_return QString();
        const QDeadlineTimer primaryDeadline(std::max(left(), primaryReadFloor));
        const auto primaryLeft = [&primaryDeadline] {
            return milliseconds(std::max<qint64>(0, primaryDeadline.remainingTime()));
        };
        const platform::WindowFocus::PrimaryAge age = co_await focus->primaryAge(primaryLeft());
        if (!self || !primary)
            co_return QString();
        using Verdict = platform::WindowFocus::PrimaryAge::Verdict;
        switch (age.verdict) {
        case Verdict::Shown:
            break;
        case Verdict::OlderThanClick:
            // A highlight the user clicked away is no selection, though the window may still own it.
            qCInfo(Log::app) << "SelectionService: the window's selection is older than the last click; nothing is taken";
            co_return QString();
        case Verdict::Unanswered:
            qCInfo(Log::app) << "SelectionService: the window did not tell in time when it took its selection; nothing is taken";
            co_return QString();
        }
        // A password field the user selected in fills the selection that follows the mouse with
        // what it holds, and the application keeps it there after the field is left.
        if (age.takenAt && reading.passwordFocusedAt(*age.takenAt)) {
            qCInfo(Log::app) << "SelectionService: the window's selection was taken in a password field; nothing is taken";
            co_return QString();
        }
        // A page that tells nothing of its selection took the focus after this was selected: it
        // was selected on the page before (a link followed from the keyboard).
        if (reading.olderThanUntoldDocument(age.takenAt)) {
            qCInfo(Log::app) << "SelectionService: the window's selection is older than the page that has the focus; nothing is taken";
            co_return QString();
        }
        const std::optional<PasteboardContents> selection = co_await primary->readTextContents(primaryLeft());
        if (!selection) {
            qCInfo(Log::app) << "SelectionService: the window did not hand over its selection in time";
            co_return QString();
        }
        const QString text = textOf(selection);
        if (isPasswordMask(text)) {
            qCInfo(Log::app) << "SelectionService: the window's selection is a password field's mask; nothing is taken";
            co_return QString();
        }
        co_return text;
    }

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
    switch (poster->postCopyKeystroke(copyKeyOf(method), window)) {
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
        selection = co_await board->readTextContents(timing.snapshotDeadline);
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
    co_return textOf(selection);
}

} // namespace vantrel

#include "SelectionService.moc"
