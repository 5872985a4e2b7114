#include "platform/x11/X11SelectionReader.h"

#include "platform/x11/X11Display.h"

#include "core/Log.h"
#include "core/SignalWait.h"

#include <QPointer>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QtEndian>

#include <X11/Xlib.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace vantrel::platform {

namespace {
// Targets that describe the selection or act on it rather than hold its contents.
bool isMetaTarget(const QByteArray &name)
{
    static const QList<QByteArray> meta{"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE",
                                        "INSERT_SELECTION", "INSERT_PROPERTY", "_QT_SELECTION"};
    return name.isEmpty() || meta.contains(name);
}

std::uint8_t eventType(const xcb_generic_event_t *event)
{
    return event->response_type & 0x7f;
}

using std::chrono::milliseconds;

milliseconds remaining(const QDeadlineTimer &deadline)
{
    return milliseconds(std::max<qint64>(0, deadline.remainingTime()));
}
} // namespace

X11SelectionReader::X11SelectionReader(const QByteArray &selection, QObject *parent)
    : QObject(parent)
{
    // Incremental transfers announce each chunk as a property change on the requestor.
    const x11::PrivateConnection own = x11::openPrivateConnection(XCB_EVENT_MASK_PROPERTY_CHANGE);
    if (!own.connection)
        return;
    m_connection = own.connection;
    m_window = own.window;
    m_selection = atom(selection.constData());
    m_property = atom("VANTREL_SELECTION");
    m_incr = atom("INCR");
    m_clock = atom("VANTREL_CLOCK");
    xcb_flush(m_connection);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11SelectionReader::pump);
}

X11SelectionReader::~X11SelectionReader()
{
    if (!m_connection)
        return;
    delete m_notifier;
    xcb_disconnect(m_connection);
}

std::uint32_t X11SelectionReader::atom(const char *name)
{
    const QByteArray key(name);
    if (const auto found = m_atoms.constFind(key); found != m_atoms.cend())
        return found.value();
    std::uint32_t value = XCB_ATOM_NONE;
    auto cookie = xcb_intern_atom(m_connection, 0, std::uint16_t(key.size()), key.constData());
    if (auto *reply = xcb_intern_atom_reply(m_connection, cookie, nullptr)) {
        value = reply->atom;
        std::free(reply);
    }
    m_atoms.insert(key, value);
    m_names.insert(value, key);
    return value;
}

QByteArray X11SelectionReader::atomName(std::uint32_t value)
{
    if (const auto found = m_names.constFind(value); found != m_names.cend())
        return found.value();
    QByteArray name;
    if (auto *reply = xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, value), nullptr)) {
        name = QByteArray(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
        std::free(reply);
    }
    m_names.insert(value, name);
    return name;
}

std::uint32_t X11SelectionReader::owner()
{
    if (!m_connection)
        return 0;
    std::uint32_t window = 0;
    auto cookie = xcb_get_selection_owner(m_connection, m_selection);
    if (auto *reply = xcb_get_selection_owner_reply(m_connection, cookie, nullptr)) {
        window = reply->owner;
        std::free(reply);
    }
    // Waiting for the reply may have taken answers off the socket into the connection's queue,
    // where the socket notifier never sees them.
    QMetaObject::invokeMethod(this, &X11SelectionReader::pump, Qt::QueuedConnection);
    return window;
}

void X11SelectionReader::pump()
{
    bool moved = false;
    // Handling an event may read more into the connection's queue: loop until it is empty.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        moved = handle(event) || moved;
        std::free(event);
    }
    if (moved) {
        ++m_progress;
        Q_EMIT progressed();
    }
}

void X11SelectionReader::waitForEvents(milliseconds limit)
{
    pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
    ::poll(&fd, 1, int(limit.count()));
    pump();
}

bool X11SelectionReader::handle(const xcb_generic_event_t *event)
{
    switch (eventType(event)) {
    case XCB_SELECTION_NOTIFY: {
        auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(event);
        return notify->selection == m_selection && handleAnswer(notify);
    }
    case XCB_DESTROY_NOTIFY: {
        auto *destroyed = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
        if (!m_watchedOwner || destroyed->window != m_watchedOwner)
            return false;
        m_watchedOwner = 0;
        m_ownerGone = true;
        return true;
    }
    case XCB_PROPERTY_NOTIFY: {
        auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (notify->window == m_window && notify->atom == m_clock) {
            m_serverTime = notify->time;
            return false;
        }
        // Deletions are our own; a new value before the owner's answer is the answer being written.
        return notify->atom == m_property && notify->state == XCB_PROPERTY_NEW_VALUE && handleChunk(notify->window);
    }
    default:
        return false;
    }
}

X11SelectionReader::Request *X11SelectionReader::requestFor(std::uint32_t window)
{
    for (Request &request : m_requests) {
        if (request.window == window)
            return &request;
    }
    return nullptr;
}

bool X11SelectionReader::handleAnswer(const xcb_selection_notify_event_t *notify)
{
    if (Request *request = requestFor(notify->requestor);
        request && request->state == Request::State::Waiting && request->target == notify->target) {
        if (notify->property == XCB_ATOM_NONE)
            request->state = Request::State::Refused;
        else
            takeAnswer(*request);
        return true;
    }
    const auto late = m_abandoned.find(notify->requestor);
    if (late != m_abandoned.end() && !late.value()) {
        // Nobody waits for it any more: clear it away, and take the chunks off an incremental
        // one until it ends, so that the window can serve again.
        const std::optional<Property> value = notify->property == XCB_ATOM_NONE ? std::nullopt
                                                                                : takeProperty(notify->requestor);
        if (value && value->type == m_incr)
            late.value() = true;
        else
            releaseWindow(notify->requestor);
    }
    return false;
}

void X11SelectionReader::takeAnswer(Request &request)
{
    std::optional<Property> answer = takeProperty(request.window);
    if (answer && answer->type == m_incr) {
        // Incremental: deleting the announcement asks for the first chunk; the owner writes each
        // chunk after we delete the previous one, and ends with an empty one.
        request.state = Request::State::Incremental;
        request.value = Property{0, 8, {}};
        return;
    }
    request.state = Request::State::Done;
    request.value = answer.value_or(Property{});
}

bool X11SelectionReader::handleChunk(std::uint32_t window)
{
    if (Request *request = requestFor(window); request && request->state == Request::State::Incremental) {
        const std::optional<Property> chunk = takeProperty(window);
        if (!chunk || chunk->type == XCB_ATOM_NONE)
            return false; // gone already: not a chunk
        if (chunk->bytes.isEmpty()) {
            request->state = Request::State::Done;
        } else {
            request->value.type = chunk->type;
            request->value.format = chunk->format;
            request->value.bytes += chunk->bytes;
        }
        return true;
    }
    if (m_abandoned.value(window, false)) {
        const std::optional<Property> chunk = takeProperty(window);
        if (chunk && chunk->type != XCB_ATOM_NONE && chunk->bytes.isEmpty())
            releaseWindow(window);
    }
    return false;
}

std::optional<X11SelectionReader::Property> X11SelectionReader::takeProperty(std::uint32_t window) const
{
    // The whole value at once: the server holds it already.
    auto cookie = xcb_get_property(m_connection, 1, window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff);
    auto *reply = xcb_get_property_reply(m_connection, cookie, nullptr);
    if (!reply)
        return std::nullopt;
    Property value;
    value.type = reply->type;
    value.format = reply->format;
    value.bytes = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                             xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

std::uint32_t X11SelectionReader::takeWindow()
{
    if (!m_freeWindows.isEmpty())
        return m_freeWindows.takeLast();
    // Incremental transfers announce each chunk as a property change on the requestor.
    return x11::createInputWindow(m_connection, XCB_EVENT_MASK_PROPERTY_CHANGE);
}

void X11SelectionReader::releaseWindow(std::uint32_t window)
{
    m_abandoned.remove(window);
    if (!m_freeWindows.contains(window))
        m_freeWindows.append(window);
}

std::uint32_t X11SelectionReader::serverTime()
{
    // A zero-length append changes nothing but tells the server's time in its notice.
    m_serverTime.reset();
    xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, m_clock, XCB_ATOM_INTEGER, 32, 0, nullptr);
    xcb_flush(m_connection);
    // Only the server answers this, never an owner: a short wait on our connection.
    const QDeadlineTimer until(milliseconds(1000));
    pump();
    while (!m_serverTime && !until.hasExpired() && !xcb_connection_has_error(m_connection))
        waitForEvents(remaining(until));
    return m_serverTime.value_or(XCB_CURRENT_TIME);
}

void X11SelectionReader::request(const QList<std::uint32_t> &targets)
{
    for (const std::uint32_t target : targets) {
        const std::uint32_t window = takeWindow();
        xcb_convert_selection(m_connection, window, m_selection, target, m_property, m_time);
        m_requests.push_back(Request{target, window, Request::State::Waiting, {}});
    }
    xcb_flush(m_connection);
}

QCoro::Task<bool> X11SelectionReader::settle(milliseconds silence, QDeadlineTimer cap)
{
    QPointer<X11SelectionReader> self(this);
    QDeadlineTimer quiet(silence);
    for (;;) {
        // Round trips on this connection (an atom's name, the owner) queue what arrived
        // meanwhile where the socket notifier does not see it.
        pump();
        if (std::all_of(m_requests.begin(), m_requests.end(), [](const Request &r) { return r.settled(); }))
            co_return true;
        if (m_ownerGone || quiet.hasExpired() || cap.hasExpired() || xcb_connection_has_error(m_connection))
            co_return false;
        const milliseconds limit = std::min(remaining(quiet), remaining(cap));
        const quint64 before = m_progress;
        if (m_blocking)
            waitForEvents(limit);
        else
            co_await waitForSignal(this, &X11SelectionReader::progressed, limit);
        if (!self)
            co_return false;
        if (m_progress != before)
            quiet = QDeadlineTimer(std::max(silence, workingSilence));
    }
}

void X11SelectionReader::abandonUnsettled()
{
    for (const Request &request : m_requests) {
        if (request.settled())
            releaseWindow(request.window);
        else
            m_abandoned.insert(request.window, request.state == Request::State::Incremental);
    }
    m_requests.clear();
}

std::uint32_t X11SelectionReader::watchOwner()
{
    unwatchOwner();
    m_ownerGone = false;
    const std::uint32_t window = owner();
    if (!window)
        return 0;
    // Our own mask on the owner's window: the owner's own selections stay as they are. A window
    // gone already makes an error event, which nobody waits for.
    const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &events);
    m_watchedOwner = window;
    // Asked after the watch began: an owner gone before it is no longer the owner now.
    if (owner() != window) {
        unwatchOwner();
        return watchOwner();
    }
    return window;
}

void X11SelectionReader::unwatchOwner()
{
    if (!m_watchedOwner)
        return;
    const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(m_connection, m_watchedOwner, XCB_CW_EVENT_MASK, &none);
    xcb_flush(m_connection);
    m_watchedOwner = 0;
}

QCoro::Task<std::optional<PasteboardContents>> X11SelectionReader::readAll(milliseconds silence, Scope scope)
{
    QPointer<X11SelectionReader> self(this);
    const QDeadlineTimer cap(transferCap);
    // Starts over each time the owner goes away before it handed everything over.
    for (;;) {
        if (!watchOwner())
            co_return PasteboardContents{};
        m_time = serverTime();
        const std::uint32_t targetsAtom = atom("TARGETS");
        request({targetsAtom});
        if (!co_await settle(silence, cap)) {
            if (!self)
                co_return std::nullopt;
            abandonUnsettled();
            if (m_ownerGone && !cap.hasExpired())
                continue;
            unwatchOwner();
            co_return std::nullopt;
        }
        const Request targetList = m_requests.front();
        abandonUnsettled(); // settled: its window serves again
        if (targetList.state == Request::State::Refused) {
            unwatchOwner();
            co_return PasteboardContents{};
        }
        QList<std::uint32_t> targets;
        if (targetList.value.format == 32) {
            const auto *atoms = reinterpret_cast<const std::uint32_t *>(targetList.value.bytes.constData());
            for (qsizetype i = 0; i < targetList.value.bytes.size() / 4; ++i) {
                if (!targets.contains(atoms[i]) && !isMetaTarget(atomName(atoms[i])))
                    targets.append(atoms[i]);
            }
        }

        if (scope == Scope::Text) {
            // An owner converts every target it is asked for, and a megabyte of text into some
            // encodings takes it seconds: ask for the one that suits best.
            QStringList names;
            for (const std::uint32_t target : std::as_const(targets))
                names.append(QString::fromLatin1(atomName(target)));
            const qsizetype text = PasteboardContents::textFormatIndex(names);
            targets = text >= 0 ? QList<std::uint32_t>{targets.at(text)} : QList<std::uint32_t>{};
        }
        // Every request goes out at once and the answers come in as the owner sends them,
        // incremental ones side by side: one wait for the owner instead of one per target.
        request(targets);
        const bool settled = co_await settle(std::max(silence, workingSilence), cap);
        if (!self)
            co_return std::nullopt;
        if (!settled) {
            abandonUnsettled();
            if (m_ownerGone && !cap.hasExpired())
                continue;
            unwatchOwner();
            co_return std::nullopt;
        }
        PasteboardContents contents;
        for (const Request &answer : m_requests) {
            if (answer.state == Request::State::Refused)
                continue; // the owner offered the target but cannot give it: nothing to keep
            const Property &value = answer.value;
            // Byte data only: 16- and 32-bit answers (atoms, numbers) describe rather than hold.
            if (value.format != 8 && !(value.format == 0 && value.bytes.isEmpty()))
                continue;
            const QString format = QString::fromLatin1(atomName(answer.target));
            contents.formats.append({format, value.bytes});
            if (value.type != answer.target && value.type != XCB_ATOM_NONE)
                contents.types.insert(format, QString::fromLatin1(atomName(value.type)));
        }
        abandonUnsettled();
        unwatchOwner();
        co_return contents;
    }
}

QCoro::Task<std::optional<PasteboardContents>> X11SelectionReader::read(milliseconds silence, Scope scope)
{
    if (!m_connection)
        co_return std::nullopt;
    QPointer<X11SelectionReader> self(this);
    const QDeadlineTimer until(silence);
    while (m_busy) {
        co_await waitForSignal(this, &X11SelectionReader::idle, remaining(until));
        if (!self || until.hasExpired())
            co_return std::nullopt;
    }
    m_busy = true;
    auto done = qScopeGuard([self] {
        if (self) {
            self->m_busy = false;
            Q_EMIT self->idle();
        }
    });
    co_return co_await readAll(silence, scope);
}

QCoro::Task<X11SelectionReader::Ownership> X11SelectionReader::ownedSince(milliseconds deadline)
{
    using Age = Ownership::Age;
    if (!m_connection || m_busy)
        co_return Ownership{};
    QPointer<X11SelectionReader> self(this);
    m_busy = true;
    auto done = qScopeGuard([self] {
        if (self) {
            self->m_busy = false;
            Q_EMIT self->idle();
        }
    });
    m_ownerGone = false;
    m_time = serverTime();
    const std::uint32_t asked = m_time;
    const QDeadlineTimer until(deadline);
    request({atom("TIMESTAMP")});
    const bool settled = co_await settle(deadline, until);
    if (!self)
        co_return Ownership{};
    const Request answer = m_requests.front();
    abandonUnsettled();
    if (!settled)
        co_return Ownership{};
    std::uint32_t since = 0;
    if (answer.state != Request::State::Refused) {
        if (answer.state != Request::State::Done || answer.value.format != 32 || answer.value.bytes.size() < 4)
            co_return Ownership{};
        since = qFromUnaligned<std::uint32_t>(answer.value.bytes.constData());
    }
    // CurrentTime (0) is what a program that took the selection without an event's time holds.
    if (since != 0)
        co_return Ownership{Age::Told, since, asked, {}};
    // An owner that does not tell is known by what it offers; one that does not say that either
    // within the deadline offers nothing known.
    Ownership untold{Age::Untold, 0, asked, {}};
    request({atom("TARGETS")});
    const bool listed = co_await settle(remaining(until), until);
    if (!self)
        co_return Ownership{};
    const Request targets = m_requests.front();
    abandonUnsettled();
    if (listed && targets.state == Request::State::Done && targets.value.format == 32) {
        const auto *atoms = reinterpret_cast<const std::uint32_t *>(targets.value.bytes.constData());
        for (qsizetype i = 0; i < targets.value.bytes.size() / 4; ++i)
            untold.offers.append(atomName(atoms[i]));
    }
    co_return untold;
}

QCoro::Task<> X11SelectionReader::readInto(std::shared_ptr<std::optional<PasteboardContents>> slot, milliseconds silence)
{
    *slot = co_await read(silence, Scope::Everything);
}

std::optional<PasteboardContents> X11SelectionReader::readBlocking(milliseconds silence)
{
    if (!m_connection || m_busy)
        return std::nullopt;
    auto slot = std::make_shared<std::optional<PasteboardContents>>();
    // Waiting on this connection alone, the read never suspends: it is done when the call returns.
    m_blocking = true;
    const QCoro::Task<> task = readInto(slot, silence);
    m_blocking = false;
    if (!task.isReady()) {
        // A wait of the read went to the event loop after all: a fault of this class. Ending the
        // program for it would take the user's windows along, so the caller gets an empty read
        // (which it handles) and the read finishes through the event loop, sharing nothing with
        // this call but the slot. The reader stays busy until then: the read's silences and
        // transfer cap bound that.
        qCCritical(Log::platform()) << "X11SelectionReader: a blocking read of" << atomName(m_selection)
                                    << "waited on the event loop; it goes on in the background and this read is empty";
        return std::nullopt;
    }
    return std::move(*slot);
}

} // namespace vantrel::platform
