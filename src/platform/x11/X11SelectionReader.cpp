#include "platform/x11/X11SelectionReader.h"

#include "platform/x11/X11Display.h"

#include <QPointer>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QtEndian>

#include <QCoroSignal>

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
    xcb_flush(m_connection);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11SelectionReader::pump);
}

X11SelectionReader::~X11SelectionReader()
{
    if (!m_connection)
        return;
    delete m_notifier;
    m_events.clear();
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

std::uint32_t X11SelectionReader::owner() const
{
    if (!m_connection)
        return 0;
    std::uint32_t window = 0;
    auto cookie = xcb_get_selection_owner(m_connection, m_selection);
    if (auto *reply = xcb_get_selection_owner_reply(m_connection, cookie, nullptr)) {
        window = reply->owner;
        std::free(reply);
    }
    return window;
}

void X11SelectionReader::pump()
{
    bool any = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        m_events.emplace_back(event, std::free);
        any = true;
    }
    if (any)
        Q_EMIT eventsArrived();
}

QCoro::Task<X11SelectionReader::Event> X11SelectionReader::nextEvent(
    const std::function<bool(xcb_generic_event_t *)> &matches, QDeadlineTimer deadline)
{
    QPointer<X11SelectionReader> self(this);
    for (;;) {
        pump();
        for (auto it = m_events.begin(); it != m_events.end(); ++it) {
            if (matches(it->get())) {
                Event event = std::move(*it);
                m_events.erase(it);
                co_return event;
            }
        }
        if (deadline.hasExpired() || xcb_connection_has_error(m_connection))
            co_return Event(nullptr, std::free);
        if (m_blocking) {
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&fd, 1, int(deadline.remainingTime()));
        } else {
            co_await qCoro(this, &X11SelectionReader::eventsArrived,
                           std::chrono::milliseconds(deadline.remainingTime()));
            if (!self)
                co_return Event(nullptr, std::free);
        }
    }
}

std::uint32_t X11SelectionReader::answerProperty(int index)
{
    while (m_properties.size() <= index)
        m_properties.append(atom(QByteArray("VANTREL_SELECTION_" + QByteArray::number(m_properties.size())).constData()));
    return m_properties.at(index);
}

std::optional<X11SelectionReader::Property> X11SelectionReader::getProperty(std::uint32_t property, bool remove) const
{
    // The whole value at once: the server holds it already.
    auto cookie = xcb_get_property(m_connection, remove, m_window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff);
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

void X11SelectionReader::request(std::uint32_t target, std::uint32_t property)
{
    xcb_convert_selection(m_connection, m_window, m_selection, target, property, XCB_CURRENT_TIME);
}

QCoro::Task<std::optional<std::uint32_t>> X11SelectionReader::answerTo(std::uint32_t target, QDeadlineTimer deadline)
{
    xcb_flush(m_connection);
    const std::uint32_t window = m_window;
    const std::uint32_t selection = m_selection;
    Event event = co_await nextEvent([=](xcb_generic_event_t *e) {
        if (eventType(e) != XCB_SELECTION_NOTIFY)
            return false;
        auto *notify = reinterpret_cast<xcb_selection_notify_event_t *>(e);
        return notify->requestor == window && notify->selection == selection && notify->target == target;
    }, deadline);
    if (!event)
        co_return std::nullopt;
    co_return reinterpret_cast<xcb_selection_notify_event_t *>(event.get())->property;
}

QCoro::Task<std::optional<X11SelectionReader::Property>> X11SelectionReader::takeAnswer(std::uint32_t property,
                                                                                         QDeadlineTimer deadline)
{
    // Notices of the owner writing its answer came before the answer: none of them is a chunk.
    std::erase_if(m_events, [&](const Event &e) {
        return eventType(e.get()) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<xcb_property_notify_event_t *>(e.get())->atom == property;
    });
    std::optional<Property> answer = getProperty(property, true);
    if (!answer || answer->type != atom("INCR"))
        co_return answer;
    // Incremental: the owner writes each chunk after we delete the previous one, and ends with
    // an empty one.
    Property whole;
    whole.format = 8;
    const std::uint32_t window = m_window;
    for (;;) {
        Event event = co_await nextEvent([=](xcb_generic_event_t *e) {
            if (eventType(e) != XCB_PROPERTY_NOTIFY)
                return false;
            auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(e);
            return notify->window == window && notify->atom == property && notify->state == XCB_PROPERTY_NEW_VALUE;
        }, deadline);
        if (!event)
            co_return std::nullopt;
        const std::optional<Property> chunk = getProperty(property, true);
        if (!chunk)
            co_return std::nullopt;
        if (chunk->bytes.isEmpty())
            co_return whole;
        whole.type = chunk->type;
        whole.format = chunk->format;
        whole.bytes += chunk->bytes;
    }
}

QCoro::Task<std::optional<PasteboardContents>> X11SelectionReader::readAll(QDeadlineTimer deadline)
{
    if (!owner())
        co_return PasteboardContents{};
    const std::uint32_t targetsAtom = atom("TARGETS");
    request(targetsAtom, answerProperty(0));
    const std::optional<std::uint32_t> targetsAnswer = co_await answerTo(targetsAtom, deadline);
    if (!targetsAnswer)
        co_return std::nullopt;
    if (*targetsAnswer == XCB_ATOM_NONE)
        co_return PasteboardContents{};
    const std::optional<Property> targetList = co_await takeAnswer(*targetsAnswer, deadline);
    if (!targetList)
        co_return std::nullopt;
    QList<std::uint32_t> targets;
    if (targetList->format == 32) {
        const auto *atoms = reinterpret_cast<const std::uint32_t *>(targetList->bytes.constData());
        for (qsizetype i = 0; i < targetList->bytes.size() / 4; ++i) {
            if (!targets.contains(atoms[i]) && !isMetaTarget(atomName(atoms[i])))
                targets.append(atoms[i]);
        }
    }

    // Every request goes out at once, each answered in a property of its own: one wait for
    // the owner instead of one per target.
    for (qsizetype i = 0; i < targets.size(); ++i)
        request(targets.at(i), answerProperty(int(i)));
    PasteboardContents contents;
    for (const std::uint32_t target : std::as_const(targets)) {
        const std::optional<std::uint32_t> answered = co_await answerTo(target, deadline);
        if (!answered)
            co_return std::nullopt;
        if (*answered == XCB_ATOM_NONE)
            continue; // the owner offered the target but cannot give it: nothing to keep
        const std::optional<Property> value = co_await takeAnswer(*answered, deadline);
        if (!value)
            co_return std::nullopt;
        // Byte data only: 16- and 32-bit answers (atoms, numbers) describe rather than hold.
        if (value->format != 8 && !(value->format == 0 && value->bytes.isEmpty()))
            continue;
        const QString format = QString::fromLatin1(atomName(target));
        contents.formats.append({format, value->bytes});
        if (value->type != target && value->type != XCB_ATOM_NONE)
            contents.types.insert(format, QString::fromLatin1(atomName(value->type)));
    }
    co_return contents;
}

QCoro::Task<std::optional<PasteboardContents>> X11SelectionReader::read(std::chrono::milliseconds deadline)
{
    if (!m_connection)
        co_return std::nullopt;
    QPointer<X11SelectionReader> self(this);
    const QDeadlineTimer until(deadline);
    while (m_busy) {
        co_await qCoro(this, &X11SelectionReader::idle, std::chrono::milliseconds(until.remainingTime()));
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
    co_return co_await readAll(until);
}

QCoro::Task<std::optional<std::uint32_t>> X11SelectionReader::ownedSince(std::chrono::milliseconds deadline)
{
    if (!m_connection || m_busy)
        co_return std::nullopt;
    QPointer<X11SelectionReader> self(this);
    m_busy = true;
    auto done = qScopeGuard([self] {
        if (self) {
            self->m_busy = false;
            Q_EMIT self->idle();
        }
    });
    const QDeadlineTimer until(deadline);
    const std::uint32_t timestamp = atom("TIMESTAMP");
    request(timestamp, answerProperty(0));
    const std::optional<std::uint32_t> answered = co_await answerTo(timestamp, until);
    if (!self || !answered || *answered == XCB_ATOM_NONE)
        co_return std::nullopt;
    const std::optional<Property> value = co_await takeAnswer(*answered, until);
    if (!self || !value || value->format != 32 || value->bytes.size() < 4)
        co_return std::nullopt;
    co_return qFromUnaligned<std::uint32_t>(value->bytes.constData());
}

std::optional<PasteboardContents> X11SelectionReader::readBlocking(std::chrono::milliseconds deadline)
{
    if (!m_connection || m_busy)
        return std::nullopt;
    m_busy = m_blocking = true;
    // Waiting on this connection alone, the read never suspends: it is done when the call returns.
    std::optional<PasteboardContents> result;
    auto run = [&]() -> QCoro::Task<> { result = co_await readAll(QDeadlineTimer(deadline)); };
    run();
    m_busy = m_blocking = false;
    Q_EMIT idle();
    return result;
}

} // namespace vantrel::platform
