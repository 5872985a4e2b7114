#pragma once

#include "shortcuts/FailureOnShow.h"
#include "shortcuts/ShortcutV2.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vantrel {

// The user's changes the backend does not hold yet, and why: the one owner of what keeps the list
// from showing as synced, and of the one request per shortcut that may be under way.
//
// A change the backend refused (an edit, a deletion, an addition still waiting) stands until it
// reaches the backend, the user changes that shortcut again, the backend no longer has the
// shortcut, or the user signs out. No read decides it away: a read only brings the backend's old
// state. Whatever else comes and goes on show, the latest of these shows whenever nothing else does.
//
// One request per shortcut at a time, whatever sends it: a change made while one is under way
// waits, and only the latest such change goes once that request has been answered, so the backend
// can never carry out an older change after a newer one.
class UnsyncedChanges
{
public:
    using Change = FailureOnShow::Change;

    // A refused edit or deletion, to be sent again, in place of an older one of the same shortcut.
    void refuse(const FailureOnShow &failure);
    // Refused edits and deletions waiting to be sent again, oldest first.
    const QList<FailureOnShow> &refused() const { return m_refused; }
    // The shortcut's latest change reached the backend (or has nothing left to send).
    void settle(const QString &id);
    // The refused changes of shortcuts the list does not hold: no longer waiting. Returns them.
    QList<FailureOnShow> dropGone(const QList<ShortcutV2> &list);

    // The additions still waiting met this refusal, the latest one.
    void refuseAdditions(const FailureOnShow &failure);
    // No addition waits for the backend any more.
    void additionsSent() { m_additions.reset(); }

    // What shows whenever nothing else does: the latest refused change, else the additions' refusal.
    std::optional<FailureOnShow> standing() const;

    bool isUnderWay(const QString &id) const { return m_underWay.contains(id); }
    void begin(const QString &id) { m_underWay.insert(id); }
    // The request under way ends; the change to send next, when one waits.
    std::optional<Change> end(const QString &id);
    // Sent once the shortcut's request under way is answered, in place of a change waiting already.
    void queue(const Change &change) { m_next.insert(change.shortcut.id, change); }
    // The shortcut whose addition was under way is the backend's under its own id: what waits for
    // it goes there.
    void createdAs(const QString &localId, const QString &backendId);

    // A sign-out: nothing of the session is sent or shown any more. Requests under way still end.
    void clear();

private:
    QList<FailureOnShow> m_refused;
    std::optional<FailureOnShow> m_additions;
    QSet<QString> m_underWay;
    QHash<QString, Change> m_next;
};

} // namespace vantrel
