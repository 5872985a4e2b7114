#include "platform/x11/X11SelectionOwner.h"

#include "platform/x11/X11Display.h"

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vantrel::platform {

namespace {
// A manager that asks for our formats in answer to SAVE_TARGETS answers right after the last
// one; one that copied them on its own may never answer.
constexpr std::chrono::milliseconds kManagerAnswerGrace{200};
// Only the server answers this.
constexpr std::chrono::milliseconds kServerTimeDeadline{1000};
// A clipboard manager that copies every change asks for one format after the other, each as soon
// as the one before has arrived: this long without a request from it, it is done (its longest
// pause mid-copy, measured with xfce4-clipman, is about 200 ms).
constexpr std::chrono::milliseconds kManagerQuiet{250};
// A manager that copies every change starts asking within moments of the clipboard changing
// hands; one that has not by then copies only when the owner changes, and keeps the copy it made.
constexpr std::chrono::milliseconds kManagerReacts{500};

// Clipboard managers keep what they meet first, and some lose the first entry of the list:
// text goes first, after what describes the selection.
bool isTextFormat(const QByteArray &name)
{
    static const QList<QByteArray> text{"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT",
                                        "COMPOUND_TEXT"};
    return std::any_of(text.cbegin(), text.cend(),
                       [&](const QByteArray &t) { return name.compare(t, Qt::CaseInsensitive) == 0; });
}
} // namespace

X11SelectionOwner::X11SelectionOwner(const QByteArray &selection)
{
    // Property changes on our own window tell the server's time.
    const x11::PrivateConnection own = x11::openPrivateConnection(XCB_EVENT_MASK_PROPERTY_CHANGE);
    if (!own.connection)
        return;
    m_connection = own.connection;
    m_window = own.window;
    m_selection = atom(selection.constData());
    m_targets = atom("TARGETS");
    m_incr = atom("INCR");
    m_wake = atom("VANTREL_OWNER_WAKE");
    m_clipboardManager = atom("CLIPBOARD_MANAGER");
    m_saveTargets = atom("SAVE_TARGETS");
    m_timestamp = atom("TIMESTAMP");
    m_clock = atom("VANTREL_OWNER_CLOCK");
    m_resourceMask = xcb_get_setup(m_connection)->resource_id_mask;
    // Answers above this size go in chunks; well below the server's request limit.
    m_chunk = std::min<std::size_t>(std::size_t(xcb_get_maximum_request_length(m_connection)) * 4 / 2, 256 * 1024);
    xcb_flush(m_connection);
    m_thread = std::thread([this] { run(); });
}

X11SelectionOwner::~X11SelectionOwner()
{
    if (!m_connection)
        return;
    m_stopping = true;
    // Wake the thread's wait with a message to our own window.
    xcb_client_message_event_t wake{};
    wake.response_type = XCB_CLIENT_MESSAGE;
    wake.format = 32;
    wake.window = m_window;
    wake.type = m_wake;
    xcb_send_event(m_connection, 0, m_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&wake));
    xcb_flush(m_connection);
    m_thread.join();
    xcb_destroy_window(m_connection, m_window);
    xcb_disconnect(m_connection);
}

std::uint32_t X11SelectionOwner::atom(const char *name) const
{
    return atoms({QByteArray(name)}).constFirst();
}

QList<std::uint32_t> X11SelectionOwner::atoms(const QList<QByteArray> &names) const
{
    std::lock_guard lock(m_atomMutex);
    QList<QByteArray> asked;
    QList<xcb_intern_atom_cookie_t> cookies;
    for (const QByteArray &name : names) {
        if (m_atoms.contains(name) || asked.contains(name))
            continue;
        asked.append(name);
        cookies.append(xcb_intern_atom(m_connection, 0, std::uint16_t(name.size()), name.constData()));
    }
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        if (auto *reply = xcb_intern_atom_reply(m_connection, cookies[i], nullptr)) {
            m_atoms.insert(asked[i], reply->atom);
            std::free(reply);
        }
    }
    QList<std::uint32_t> out;
    out.reserve(names.size());
    for (const QByteArray &name : names)
        out.append(m_atoms.value(name, XCB_ATOM_NONE));
    return out;
}

std::uint32_t X11SelectionOwner::ownerOf(std::uint32_t selection) const
{
    std::uint32_t owner = XCB_NONE;
    if (auto *reply = xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr)) {
        owner = reply->owner;
        std::free(reply);
    }
    return owner;
}

std::uint32_t X11SelectionOwner::serverTime()
{
    {
        std::lock_guard lock(m_mutex);
        m_clockTime.reset();
    }
    // A zero-length append changes nothing; its notice carries the time.
    xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, m_clock, XCB_ATOM_INTEGER, 32, 0, nullptr);
    xcb_flush(m_connection);
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, kServerTimeDeadline, [this] { return m_clockTime.has_value(); });
    return m_clockTime.value_or(XCB_CURRENT_TIME);
}

bool X11SelectionOwner::own(const PasteboardContents &contents)
{
    if (!m_connection)
        return false;
    const std::uint32_t owner = contents.isEmpty() ? XCB_NONE : m_window;
    // The time the selection is taken at is what TIMESTAMP answers; CurrentTime says nothing.
    const std::uint32_t time = contents.isEmpty() ? XCB_CURRENT_TIME : serverTime();
    // Every format's atom and its type's, before the lock the owner's thread answers under.
    QList<QByteArray> names;
    for (const auto &[format, bytes] : contents.formats) {
        names.append(format.toLatin1());
        names.append(contents.types.value(format, format).toLatin1());
    }
    const QList<std::uint32_t> interned = atoms(names);
    {
        std::lock_guard lock(m_mutex);
        m_formats.clear();
        m_order.clear();
        m_delivered.clear();
        QList<std::uint32_t> others;
        qsizetype next = 0;
        for (const auto &[format, bytes] : contents.formats) {
            const QByteArray &name = names.at(next);
            const std::uint32_t target = interned.at(next);
            const std::uint32_t type = interned.at(next + 1);
            next += 2;
            if (!target || m_formats.contains(target) || target == m_timestamp || target == m_targets)
                continue;
            m_formats.insert(target, Format{type, bytes});
            (isTextFormat(name) ? m_order : others).append(target);
        }
        m_order += others;
        // Taken under the lock: a notice that we lost the selection either comes before this
        // request or finds this generation of contents and leaves it alone.
        xcb_set_selection_owner(m_connection, owner, m_selection, time);
        m_ownedSince = time;
        ++m_generation;
    }
    return ownerOf(m_selection) == owner;
}

void X11SelectionOwner::noteDelivered(std::uint32_t requestor, std::uint32_t target, quint64 generation)
{
    if (generation != m_generation || !m_formats.contains(target))
        return;
    m_delivered[clientOf(requestor)].insert(target);
    m_changed.notify_all();
}

namespace {
bool isComplete(const QList<std::uint32_t> &offered, const QSet<std::uint32_t> &copied)
{
    return !offered.isEmpty()
        && std::all_of(offered.cbegin(), offered.cend(), [&](std::uint32_t t) { return copied.contains(t); });
}
} // namespace

bool X11SelectionOwner::holdsCompleteCopy(std::uint32_t client) const
{
    return isComplete(m_order, m_delivered.value(client));
}

X11SelectionOwner::HandOver X11SelectionOwner::outcome(const QList<std::uint32_t> &offered,
                                                       const QSet<std::uint32_t> &copied) const
{
    if (m_saveAnswer.value_or(false))
        return HandOver::Saved;
    if (isComplete(offered, copied))
        return HandOver::Copied;
    if (!copied.isEmpty())
        return HandOver::Incomplete;
    return m_saveAnswer.has_value() ? HandOver::Refused : HandOver::Unanswered;
}

void X11SelectionOwner::noteRequest(std::uint32_t requestor)
{
    const std::uint32_t client = clientOf(requestor);
    const std::uint32_t before = m_lastRequest.value(client).window;
    m_lastRequest.insert(client, Request{std::chrono::steady_clock::now(), requestor});
    if (before != requestor) {
        watch(requestor);
        // No longer the window whose going tells of the client's; a transfer to it still runs on.
        if (before != XCB_NONE)
            watch(before);
    }
    m_changed.notify_all();
}

void X11SelectionOwner::watch(std::uint32_t window)
{
    std::uint32_t events = XCB_EVENT_MASK_NO_EVENT;
    // A transfer moves on as the requestor deletes each chunk, and has nobody to go to once
    // the window is gone.
    if (std::any_of(m_transfers.cbegin(), m_transfers.cend(), [&](const Transfer &t) { return t.requestor == window; }))
        events |= XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // The window a client asked from last goes when the client does, and the notice of that
    // lets the client be forgotten.
    if (m_lastRequest.value(clientOf(window)).window == window)
        events |= XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Our own window tells the server's time.
    if (window == m_window)
        events |= XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &events);
}

void X11SelectionOwner::forgetWindow(std::uint32_t window)
{
    // Nobody is left to take the rest of a transfer.
    m_transfers.removeIf([&](const Transfer &t) { return t.requestor == window; });
    std::lock_guard lock(m_mutex);
    const std::uint32_t client = clientOf(window);
    // Unless the client asked again from another window, which lives.
    const auto known = m_lastRequest.constFind(client);
    if (known == m_lastRequest.cend() || known->window != window)
        return;
    m_lastRequest.erase(known);
    m_delivered.remove(client);
}

qsizetype X11SelectionOwner::clientsRemembered() const
{
    std::lock_guard lock(m_mutex);
    return m_lastRequest.size();
}

void X11SelectionOwner::waitForQuiet(std::unique_lock<std::mutex> &lock, std::uint32_t client,
                                     std::chrono::steady_clock::time_point until)
{
    for (;;) {
        const auto last = m_lastRequest.constFind(client);
        if (last == m_lastRequest.cend())
            return;
        const auto seen = last->at;
        const auto quietAt = seen + kManagerQuiet;
        const auto now = std::chrono::steady_clock::now();
        if (now >= quietAt || now >= until)
            return;
        m_changed.wait_until(lock, std::min(quietAt, until), [&] { return m_lastRequest.value(client).at != seen; });
    }
}

bool X11SelectionOwner::retake()
{
    xcb_grab_server(m_connection);
    const bool ours = ownerOf(m_selection) == m_window;
    // At the time it was taken at: the selection's last change stays where it was, so that
    // another application's copy on its way to the server (made at the time of the user's
    // key press, after ours) still takes the clipboard when it arrives.
    if (ours)
        xcb_set_selection_owner(m_connection, m_window, m_selection, m_ownedSince);
    xcb_ungrab_server(m_connection);
    xcb_flush(m_connection);
    return ours;
}

X11SelectionOwner::HandOver X11SelectionOwner::handToClipboardManager(std::chrono::milliseconds deadline)
{
    if (!m_connection || !m_clipboardManager || !m_saveTargets)
        return HandOver::NothingHeld;
    {
        std::lock_guard lock(m_mutex);
        if (m_order.isEmpty())
            return HandOver::NothingHeld;
        m_saveAnswer.reset();
    }
    const std::uint32_t manager = ownerOf(m_clipboardManager);
    if (ownerOf(m_selection) != m_window)
        return HandOver::NothingHeld;
    if (manager == XCB_NONE)
        return HandOver::NoManager;
    const auto until = std::chrono::steady_clock::now() + deadline;
    const std::uint32_t client = clientOf(manager);
    std::unique_lock lock(m_mutex);
    // What it is to copy, also once it has taken the clipboard over.
    const QList<std::uint32_t> offered = m_order;
    // One that asked before being asked copies the clipboard itself whenever it changes.
    const bool copiesOnChange = m_lastRequest.contains(client);
    if (!holdsCompleteCopy(client)) {
        lock.unlock();
        // No list of targets in the property: the manager copies every format we offer. It asks
        // for them while we wait here; the owner's thread answers.
        const std::uint32_t property = atom("VANTREL_SAVE_TARGETS");
        xcb_delete_property(m_connection, m_window, property);
        xcb_convert_selection(m_connection, m_window, m_clipboardManager, m_saveTargets, property, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        lock.lock();
        m_changed.wait_until(lock, until, [&] { return m_saveAnswer.has_value() || holdsCompleteCopy(client); });
        if (!m_saveAnswer && holdsCompleteCopy(client)) {
            // It has every format. One that answers does so now; one that copies on its own may not.
            m_changed.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + kManagerAnswerGrace),
                                 [&] { return m_saveAnswer.has_value(); });
        }
        // Saved; or refused, or no answer from a manager that copies only when asked: what it
        // copied meanwhile is what it keeps. xfce4-clipman refuses at once, often while it is
        // still copying what the capture put back, and is given the clipboard once more below.
        if (m_saveAnswer.value_or(false) || !copiesOnChange)
            return outcome(offered, m_delivered.value(client));
    }
    // A manager that copies the clipboard whenever it changes, and takes it over once its owner
    // is gone, keeps the copy it made last, and makes each one in steps that our leaving can
    // cut short. A copy it started while it was still copying an earlier clipboard (the
    // capture's copy, then ours put back) can come out mixed, or be overwritten when the
    // earlier one resumes. So: once it has been quiet for a while (nothing of its own in
    // progress), the clipboard is taken once more, it copies it whole, alone; and we leave
    // only once it has been quiet after that too, its copy finished on its side.
    waitForQuiet(lock, client, until);
    if (m_order.isEmpty())
        return HandOver::NothingHeld; // someone else took the clipboard meanwhile: it is no longer ours to hand on
    if (m_beforeRetake) {
        lock.unlock();
        m_beforeRetake();
        lock.lock();
    }
    // Another application that copied since we looked has the clipboard: taking it now would
    // take the user's newer copy away.
    if (m_order.isEmpty() || !retake())
        return HandOver::NothingHeld;
    ++m_generation;
    const QSet<std::uint32_t> earlierCopy = m_delivered.value(client);
    m_delivered.clear();
    const auto retakenAt = std::chrono::steady_clock::now();
    const bool copiesAgain = m_changed.wait_until(lock, std::min(until, retakenAt + kManagerReacts), [&] {
        return m_order.isEmpty() || m_lastRequest.value(client).at > retakenAt;
    });
    if (!copiesAgain)
        return outcome(offered, earlierCopy);
    m_changed.wait_until(lock, until, [&] { return m_order.isEmpty() || holdsCompleteCopy(client); });
    waitForQuiet(lock, client, until);
    return outcome(offered, m_delivered.value(client));
}

void X11SelectionOwner::run()
{
    while (xcb_generic_event_t *event = xcb_wait_for_event(m_connection)) {
        handle(event);
        std::free(event);
        xcb_flush(m_connection);
        if (m_stopping)
            return;
    }
}

void X11SelectionOwner::handle(xcb_generic_event_t *event)
{
    switch (event->response_type & 0x7f) {
    case 0: {
        // A requestor whose window is gone has left (before its answer, or during a transfer).
        const auto *error = reinterpret_cast<const xcb_generic_error_t *>(event);
        if (error->error_code == XCB_WINDOW)
            forgetWindow(error->resource_id);
        break;
    }
    case XCB_DESTROY_NOTIFY:
        forgetWindow(reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window);
        break;
    case XCB_SELECTION_REQUEST:
        answer(reinterpret_cast<xcb_selection_request_event_t *>(event));
        break;
    case XCB_SELECTION_CLEAR: {
        // Someone else took the selection: what we held is no longer anybody's. Unless we took
        // it back meanwhile (the user's clipboard put back right after a copy): the notice is
        // older than that, and the contents are the ones to hand out now.
        quint64 seen = 0;
        {
            std::lock_guard lock(m_mutex);
            seen = m_generation;
        }
        if (ownerOf(m_selection) == m_window)
            break;
        std::lock_guard lock(m_mutex);
        if (m_generation == seen) {
            m_formats.clear();
            m_order.clear();
        }
        break;
    }
    case XCB_SELECTION_NOTIFY: {
        auto *notify = reinterpret_cast<xcb_selection_notify_event_t *>(event);
        if (notify->selection == m_clipboardManager && notify->target == m_saveTargets) {
            std::lock_guard lock(m_mutex);
            m_saveAnswer = notify->property != XCB_NONE;
            m_changed.notify_all();
        }
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event);
        if (notify->window == m_window && notify->atom == m_clock) {
            std::lock_guard lock(m_mutex);
            m_clockTime = notify->time;
            m_changed.notify_all();
        } else if (notify->state == XCB_PROPERTY_DELETE) {
            continueTransfer(notify->window, notify->atom);
        }
        break;
    }
    default:
        break;
    }
}

void X11SelectionOwner::answer(const xcb_selection_request_event_t *request)
{
    // Old requestors name no property: the answer then goes under the target's name.
    const std::uint32_t property = request->property != XCB_NONE ? request->property : request->target;
    bool answered = false;
    if (request->selection == m_selection && request->owner == m_window) {
        std::unique_lock lock(m_mutex);
        noteRequest(request->requestor);
        const quint64 generation = m_generation;
        if (request->target == m_targets && !m_order.isEmpty()) {
            QList<std::uint32_t> targets{m_timestamp, m_targets};
            targets += m_order;
            lock.unlock();
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                XCB_ATOM_ATOM, 32, std::uint32_t(targets.size()), targets.constData());
            answered = true;
        } else if (request->target == m_timestamp && !m_order.isEmpty()) {
            const std::uint32_t since = m_ownedSince;
            lock.unlock();
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                XCB_ATOM_INTEGER, 32, 1, &since);
            answered = true;
        } else if (const auto found = m_formats.constFind(request->target); found != m_formats.cend()) {
            const Format format = found.value();
            lock.unlock();
            if (std::size_t(format.bytes.size()) <= m_chunk) {
                xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    format.type, 8, std::uint32_t(format.bytes.size()), format.bytes.constData());
                lock.lock();
                noteDelivered(request->requestor, request->target, generation);
                lock.unlock();
            } else {
                // Too large for one request: announce the size, then a chunk per deletion.
                m_transfers.append(Transfer{request->requestor, property, request->target, format.type, format.bytes,
                                            0, generation});
                lock.lock();
                watch(request->requestor);
                lock.unlock();
                const std::uint32_t size = std::uint32_t(format.bytes.size());
                xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    m_incr, 32, 1, &size);
            }
            answered = true;
        }
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = answered ? property : std::uint32_t(XCB_NONE);
    xcb_send_event(m_connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
}

void X11SelectionOwner::continueTransfer(std::uint32_t window, std::uint32_t property)
{
    const auto it = std::find_if(m_transfers.begin(), m_transfers.end(), [&](const Transfer &t) {
        return t.requestor == window && t.property == property;
    });
    if (it == m_transfers.end())
        return;
    {
        std::lock_guard lock(m_mutex);
        noteRequest(window);
    }
    const qsizetype length = std::min<qsizetype>(qsizetype(m_chunk), it->bytes.size() - it->offset);
    // The last chunk is empty: that tells the requestor the transfer is complete.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, property, it->type, 8,
                        std::uint32_t(length), it->bytes.constData() + it->offset);
    it->offset += length;
    if (length == 0) {
        const std::uint32_t target = it->target;
        const quint64 generation = it->generation;
        m_transfers.erase(it);
        std::lock_guard lock(m_mutex);
        noteDelivered(window, target, generation);
        // Another transfer to the same window may still run.
        watch(window);
    }
}

} // namespace vantrel::platform
