/*
 * Plays the desktop's clipboard manager on its own X connection and thread: it owns
 * CLIPBOARD_MANAGER and, on SAVE_TARGETS or on a change of clipboard owner depending on the
 * behaviour, reads the TARGETS list and then each listed format from the owner into memory. Having
 * copied, it can take CLIPBOARD itself and serve those formats to requestors, dropping them when
 * it loses the selection. run() handles events and then waits up to 20 ms per pass; the destructor
 * stops it with a flag and a client message to its own window.
 */
#include "ClipboardManager.h"
#include "X11TestClient.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>

#include <cstdlib>
#include <optional>

namespace desktop {

namespace {
// One stored format: the target it answers to, the type and element width the owner gave (8, 16 or
// 32 bits), and the raw bytes.
struct Format {
    xcb_atom_t target = XCB_NONE;
    xcb_atom_t type = XCB_NONE;
    std::uint8_t format = 8;
    QByteArray bytes;
};
} // namespace

struct ClipboardManager::Connection : X11TestClient {
    Connection()
        : X11TestClient(XCB_EVENT_MASK_PROPERTY_CHANGE)
    {
    }

    // Atoms are interned in the constructor; they stay zero when no server connection was made.
    xcb_atom_t clipboard = 0, manager = 0, saveTargets = 0, targets = 0, incr = 0, data = 0, wake = 0;
    QList<Format> saved;

    // The next event that matches, within the deadline; others arriving meanwhile are dropped.
    template<typename Matches>
    xcb_generic_event_t *waitFor(Matches matches, QDeadlineTimer deadline) const
    {
        while (!deadline.hasExpired()) {
            // Drains every queued event before waiting, so a match that is already queued is found
            // at once.
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection())) {
                if (matches(event))
                    return event;
                std::free(event);
            }
            waitForInput(int(deadline.remainingTime()));
        }
        return nullptr;
    }
    std::optional<Format> takeProperty() const
    {
        // Passing delete as 1 removes the property as it is read, which under the INCR protocol is
        // what tells the owner to send the next chunk.
        auto *reply = xcb_get_property_reply(connection(), xcb_get_property(connection(), 1, window(), data, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff), nullptr);
        if (!reply)
            return std::nullopt;
        Format value;
        value.type = reply->type;
        value.format = reply->format;
        value.bytes = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        std::free(reply);
        return value;
    }
    // One target of the clipboard as its owner hands it over, incremental transfers included.
    std::optional<Format> fetch(xcb_atom_t target, QDeadlineTimer deadline) const
    {
        // Asks the owner to convert into the data property; the answer arrives as SelectionNotify.
        xcb_convert_selection(connection(), window(), clipboard, target, data, XCB_CURRENT_TIME);
        xcb_flush(connection());
        xcb_generic_event_t *event = waitFor([&](xcb_generic_event_t *e) {
            // Masking with 0x7f strips the flag that marks events sent by another client, which is
            // how SelectionNotify arrives.
            return (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY
                && reinterpret_cast<xcb_selection_notify_event_t *>(e)->target == target;
        }, deadline);
        if (!event)
            return std::nullopt;
        // A None property means the owner refused this target.
        const bool refused = reinterpret_cast<xcb_selection_notify_event_t *>(event)->property == XCB_NONE;
        std::free(event);
        if (refused)
            return std::nullopt;
        std::optional<Format> value = takeProperty();
        // Any type other than INCR is the whole value; INCR means the data follows in chunks.
        if (!value || value->type != incr)
            return value;
        Format whole;
        for (;;) {
            xcb_generic_event_t *chunk = waitFor([&](xcb_generic_event_t *e) {
                auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(e);
                // Each new value on the data property is the next chunk; reading it deletes it and
                // asks for the one after.
                return (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notify->atom == data
                    && notify->state == XCB_PROPERTY_NEW_VALUE;
            }, deadline);
            if (!chunk)
                return std::nullopt;
            std::free(chunk);
            const std::optional<Format> part = takeProperty();
            if (!part)
                return std::nullopt;
            // A zero-length chunk ends the transfer; chunks of 4000, 4000 and 1200 bytes and then
            // an empty one give 9200 bytes.
            if (part->bytes.isEmpty())
                return whole;
            whole.type = part->type;
            whole.format = part->format;
            whole.bytes += part->bytes;
        }
    }
    // Copies every format of the clipboard; false when its owner did not hand them over.
    bool save()
    {
        const QDeadlineTimer deadline(5000);
        const std::optional<Format> list = fetch(targets, deadline);
        // TARGETS must be a list of 32-bit atoms; anything else counts as not handed over.
        if (!list || list->format != 32)
            return false;
        QList<Format> copy;
        const auto *atoms = reinterpret_cast<const xcb_atom_t *>(list->bytes.constData());
        // Four bytes per atom: a 12-byte list holds three targets.
        for (qsizetype i = 0; i < list->bytes.size() / 4; ++i) {
            // TARGETS and SAVE_TARGETS are requests rather than data; serve() offers TARGETS
            // itself.
            if (atoms[i] == targets || atoms[i] == saveTargets)
                continue;
            // A format that is refused or late is skipped; one deadline covers the whole copy, so
            // a slow owner shortens the later fetches.
            std::optional<Format> value = fetch(atoms[i], deadline);
            if (!value)
                continue;
            value->target = atoms[i];
            copy.append(*value);
        }
        // The previous copy is replaced only on success, so a failed TARGETS keeps the old one.
        saved = copy;
        return true;
    }
    void serve(const xcb_selection_request_event_t *request) const
    {
        // Older clients may send a None property; ICCCM then has the target used as the property.
        const xcb_atom_t property = request->property != XCB_NONE ? request->property : request->target;
        // The answer lists TARGETS plus every saved format, so requestors choose from what was
        // copied.
        if (request->target == targets) {
            QList<xcb_atom_t> offered{targets};
            for (const Format &f : saved)
                offered.append(f.target);
            xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                                std::uint32_t(offered.size()), offered.constData());
            answer(request, property);
            return;
        }
        for (const Format &f : saved) {
            if (f.target == request->target) {
                // The element count is bytes divided by bytes per element; 12 bytes at format 32
                // give 3.
                xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, request->requestor, property, f.type, f.format,
                                    std::uint32_t(f.bytes.size() / (f.format / 8)), f.bytes.constData());
                answer(request, property);
                return;
            }
        }
        // Unknown targets are refused with None.
        answer(request, XCB_NONE);
    }
};

ClipboardManager::ClipboardManager(Behaviour behaviour)
    : m_behaviour(behaviour)
    , m_x(std::make_unique<Connection>())
{
    // Without a connection there are no atoms, ownership or thread, so running() stays false and
    // the destructor has nothing to join.
    if (!m_x->connected())
        return;
    m_x->clipboard = m_x->atom("CLIPBOARD");
    m_x->manager = m_x->atom("CLIPBOARD_MANAGER");
    m_x->saveTargets = m_x->atom("SAVE_TARGETS");
    m_x->targets = m_x->atom("TARGETS");
    m_x->incr = m_x->atom("INCR");
    m_x->data = m_x->atom("TEST_CLIPBOARD_MANAGER_DATA");
    m_x->wake = m_x->atom("TEST_CLIPBOARD_MANAGER_WAKE");
    m_x->own(m_x->manager);
    // running() reflects the owner the server reports after the request, not the request itself.
    m_running = m_x->ownerOf(m_x->manager) == m_x->window();
    // The thread starts last, so run() sees every atom already set.
    m_thread = std::thread([this] { run(); });
}

ClipboardManager::~ClipboardManager()
{
    if (m_thread.joinable()) {
        // The flag is set before the message, so the loop finds it once the message brings input.
        m_stopping = true;
        xcb_client_message_event_t wake{};
        wake.response_type = XCB_CLIENT_MESSAGE;
        wake.format = 32;
        wake.window = m_x->window();
        wake.type = m_x->wake;
        xcb_send_event(m_x->connection(), 0, m_x->window(), XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&wake));
        xcb_flush(m_x->connection());
        m_thread.join();
    }
}

bool ClipboardManager::copy()
{
    // The owner is read before copying so that copiedFrom names the source window; it stays
    // unchanged when the copy fails.
    const xcb_window_t owner = m_x->ownerOf(m_x->clipboard);
    if (!m_x->save())
        return false;
    m_copiedFrom = owner;
    return true;
}

void ClipboardManager::run()
{
    Connection &x = *m_x;
    // Only these two behaviours restore the copy once the clipboard has no owner.
    const bool putsBack = m_behaviour == Behaviour::CopiesWithoutAnswering || m_behaviour == Behaviour::CopiesOnChange;
    xcb_window_t seen = XCB_NONE;
    while (!m_stopping && x.connected()) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(x.connection())) {
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST) {
                auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
                if (request->selection == x.manager && request->target == x.saveTargets) {
                    // Counted for every behaviour, Silent included, before any answer is decided.
                    ++m_requests;
                    if (m_behaviour == Behaviour::Saves) {
                        const bool saved = copy();
                        if (saved)
                            x.own(x.clipboard);
                        x.answer(request, saved ? request->property : XCB_NONE);
                    } else if (m_behaviour == Behaviour::CopiesWithoutAnswering) {
                        // Copies but sends no reply, so the requestor gets no answer.
                        copy();
                    }
                } else if (request->selection == x.clipboard) {
                    x.serve(request);
                } else {
                    x.answer(request, XCB_NONE);
                }
            } else if (type == XCB_SELECTION_CLEAR) {
                // Losing CLIPBOARD drops the copy, so serve() stops offering it and nothing is put
                // back.
                if (reinterpret_cast<xcb_selection_clear_event_t *>(event)->selection == x.clipboard)
                    x.saved.clear();
            }
            std::free(event);
            // Flushing after each event sends the property changes and replies out at once.
            xcb_flush(x.connection());
        }
        if (putsBack) {
            const xcb_window_t owner = x.ownerOf(x.clipboard);
            // Restores only when nobody owns the clipboard and a copy exists, for example after
            // the owner quits.
            if (owner == XCB_NONE && !x.saved.isEmpty())
                x.own(x.clipboard);
            else if (m_behaviour == Behaviour::CopiesOnChange && owner != seen && owner != XCB_NONE && owner != x.window())
                copy();
            // Remembering the owner on each pass makes a copy happen once per change, not on every
            // pass.
            seen = owner;
            xcb_flush(x.connection());
        }
        x.waitForInput(20);
    }
}

} // namespace desktop
