#include "ClipboardManager.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>

#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace desktop {

namespace {
struct Format {
    xcb_atom_t target = XCB_NONE;
    xcb_atom_t type = XCB_NONE;
    std::uint8_t format = 8;
    QByteArray bytes;
};
} // namespace

struct ClipboardManager::Connection {
    xcb_connection_t *c = nullptr;
    xcb_window_t window = 0;
    xcb_atom_t clipboard = 0, manager = 0, saveTargets = 0, targets = 0, incr = 0, data = 0, wake = 0;
    QList<Format> saved;

    xcb_atom_t atom(const char *name) const
    {
        xcb_atom_t value = XCB_NONE;
        if (auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr)) {
            value = reply->atom;
            std::free(reply);
        }
        return value;
    }
    xcb_window_t ownerOf(xcb_atom_t selection) const
    {
        xcb_window_t owner = XCB_NONE;
        if (auto *reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr)) {
            owner = reply->owner;
            std::free(reply);
        }
        return owner;
    }
    void answer(const xcb_selection_request_event_t *request, xcb_atom_t property) const
    {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request->time;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        notify.target = request->target;
        notify.property = property;
        xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
        xcb_flush(c);
    }
    // The next event that matches, within the deadline; others arriving meanwhile are dropped.
    template<typename Matches>
    xcb_generic_event_t *waitFor(Matches matches, QDeadlineTimer deadline) const
    {
        while (!deadline.hasExpired()) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
                if (matches(event))
                    return event;
                std::free(event);
            }
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&fd, 1, int(deadline.remainingTime()));
        }
        return nullptr;
    }
    std::optional<Format> takeProperty() const
    {
        auto *reply = xcb_get_property_reply(c, xcb_get_property(c, 1, window, data, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff), nullptr);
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
        xcb_convert_selection(c, window, clipboard, target, data, XCB_CURRENT_TIME);
        xcb_flush(c);
        xcb_generic_event_t *event = waitFor([&](xcb_generic_event_t *e) {
            return (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY
                && reinterpret_cast<xcb_selection_notify_event_t *>(e)->target == target;
        }, deadline);
        if (!event)
            return std::nullopt;
        const bool refused = reinterpret_cast<xcb_selection_notify_event_t *>(event)->property == XCB_NONE;
        std::free(event);
        if (refused)
            return std::nullopt;
        std::optional<Format> value = takeProperty();
        if (!value || value->type != incr)
            return value;
        Format whole;
        for (;;) {
            xcb_generic_event_t *chunk = waitFor([&](xcb_generic_event_t *e) {
                auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(e);
                return (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notify->atom == data
                    && notify->state == XCB_PROPERTY_NEW_VALUE;
            }, deadline);
            if (!chunk)
                return std::nullopt;
            std::free(chunk);
            const std::optional<Format> part = takeProperty();
            if (!part)
                return std::nullopt;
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
        if (!list || list->format != 32)
            return false;
        QList<Format> copy;
        const auto *atoms = reinterpret_cast<const xcb_atom_t *>(list->bytes.constData());
        for (qsizetype i = 0; i < list->bytes.size() / 4; ++i) {
            if (atoms[i] == targets || atoms[i] == saveTargets)
                continue;
            std::optional<Format> value = fetch(atoms[i], deadline);
            if (!value)
                continue;
            value->target = atoms[i];
            copy.append(*value);
        }
        saved = copy;
        return true;
    }
    void serve(const xcb_selection_request_event_t *request) const
    {
        const xcb_atom_t property = request->property != XCB_NONE ? request->property : request->target;
        if (request->target == targets) {
            QList<xcb_atom_t> offered{targets};
            for (const Format &f : saved)
                offered.append(f.target);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                                std::uint32_t(offered.size()), offered.constData());
            answer(request, property);
            return;
        }
        for (const Format &f : saved) {
            if (f.target == request->target) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, f.type, f.format,
                                    std::uint32_t(f.bytes.size() / (f.format / 8)), f.bytes.constData());
                answer(request, property);
                return;
            }
        }
        answer(request, XCB_NONE);
    }
};

ClipboardManager::ClipboardManager(Behaviour behaviour)
    : m_behaviour(behaviour)
    , m_x(std::make_unique<Connection>())
{
    m_x->c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_x->c))
        return;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_x->c)).data;
    m_x->window = xcb_generate_id(m_x->c);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_x->c, XCB_COPY_FROM_PARENT, m_x->window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    m_x->clipboard = m_x->atom("CLIPBOARD");
    m_x->manager = m_x->atom("CLIPBOARD_MANAGER");
    m_x->saveTargets = m_x->atom("SAVE_TARGETS");
    m_x->targets = m_x->atom("TARGETS");
    m_x->incr = m_x->atom("INCR");
    m_x->data = m_x->atom("TEST_CLIPBOARD_MANAGER_DATA");
    m_x->wake = m_x->atom("TEST_CLIPBOARD_MANAGER_WAKE");
    xcb_set_selection_owner(m_x->c, m_x->window, m_x->manager, XCB_CURRENT_TIME);
    m_running = m_x->ownerOf(m_x->manager) == m_x->window;
    m_thread = std::thread([this] { run(); });
}

ClipboardManager::~ClipboardManager()
{
    if (m_thread.joinable()) {
        m_stopping = true;
        xcb_client_message_event_t wake{};
        wake.response_type = XCB_CLIENT_MESSAGE;
        wake.format = 32;
        wake.window = m_x->window;
        wake.type = m_x->wake;
        xcb_send_event(m_x->c, 0, m_x->window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&wake));
        xcb_flush(m_x->c);
        m_thread.join();
    }
    xcb_disconnect(m_x->c);
}

bool ClipboardManager::copy()
{
    const xcb_window_t owner = m_x->ownerOf(m_x->clipboard);
    if (!m_x->save())
        return false;
    m_copiedFrom = owner;
    return true;
}

void ClipboardManager::run()
{
    Connection &x = *m_x;
    const bool putsBack = m_behaviour == Behaviour::CopiesWithoutAnswering || m_behaviour == Behaviour::CopiesOnChange;
    xcb_window_t seen = XCB_NONE;
    while (!m_stopping && !xcb_connection_has_error(x.c)) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(x.c)) {
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST) {
                auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
                if (request->selection == x.manager && request->target == x.saveTargets) {
                    ++m_requests;
                    if (m_behaviour == Behaviour::Saves) {
                        const bool saved = copy();
                        if (saved)
                            xcb_set_selection_owner(x.c, x.window, x.clipboard, XCB_CURRENT_TIME);
                        x.answer(request, saved ? request->property : XCB_NONE);
                    } else if (m_behaviour == Behaviour::CopiesWithoutAnswering) {
                        copy();
                    }
                } else if (request->selection == x.clipboard) {
                    x.serve(request);
                } else {
                    x.answer(request, XCB_NONE);
                }
            } else if (type == XCB_SELECTION_CLEAR) {
                if (reinterpret_cast<xcb_selection_clear_event_t *>(event)->selection == x.clipboard)
                    x.saved.clear();
            }
            std::free(event);
            xcb_flush(x.c);
        }
        if (putsBack) {
            const xcb_window_t owner = x.ownerOf(x.clipboard);
            if (owner == XCB_NONE && !x.saved.isEmpty())
                xcb_set_selection_owner(x.c, x.window, x.clipboard, XCB_CURRENT_TIME);
            else if (m_behaviour == Behaviour::CopiesOnChange && owner != seen && owner != XCB_NONE && owner != x.window)
                copy();
            seen = owner;
            xcb_flush(x.c);
        }
        pollfd fd{xcb_get_file_descriptor(x.c), POLLIN, 0};
        ::poll(&fd, 1, 20);
    }
}

} // namespace desktop
