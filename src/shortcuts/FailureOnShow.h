#pragma once

#include "shortcuts/Shortcut.h"

#include <QString>

#include <optional>

namespace vantrel {

// Why the shortcut list is read again. It decides what the read shows while it runs, whether its
// failure is told, and which failure on show it may take away (FailureOnShow).
enum class ListReload {
    // Runs by itself (the periodic sync, the hot-key pass, a seeding's reload): nobody watches it,
    // so nothing is published that does not change.
    Quiet,
    // The user waits on it without having asked for it: the window shown, the application made
    // active, a sign-in. Its spinner shows; its failure is only shown.
    Shown,
    // The user's own press for a reload: the refresh control, the sync mark, Retry under a failed
    // read. It answers the failure on show at the press, and tells its own failure.
    Asked,
    // The read that follows the user's addition, change or deletion, asked for in the same step:
    // it answers what was on show when that change started, not the change's own failure.
    AfterChange,
};

// The failure the shortcut list shows, and the one rule for what may take it away.
//
// A read's failure says the list may be out of date: any later read settles it. An addition's
// failure holds while the addition waits for the backend; each read retries it, or waits for the
// outcome of the read sending it at that moment, and shows the outcome. A refused edit or deletion says that the user's change did not reach the backend. No read
// settles it, whoever asks for the read: the list it brings shows the backend's old state, and
// taking the failure away would show the change as synced. It stays until the change is sent
// (Retry, the sync mark), the user changes that shortcut again, the backend no longer has the
// shortcut (the user is then told that the change was dropped), or the user signs out. What
// tells that a change was dropped stays until the user answers it with a press made after it came
// on show (Retry, the refresh control, the sync mark, another change): a window shown again, an
// application made active or a reload that ran by itself is no answer.
class FailureOnShow
{
public:
    enum class Source { Read, Addition, Edit, Deletion, DroppedChange };

    // What Retry sends again: the edit as the user saved it, or the deletion.
    struct Change {
        enum class Kind { Edit, Deletion };
        Kind kind;
        Shortcut shortcut;
        bool operator==(const Change &) const = default;
    };

    static FailureOnShow ofRead(const QString &text) { return {Source::Read, text}; }
    static FailureOnShow ofAddition(const QString &text) { return {Source::Addition, text}; }
    static FailureOnShow ofEdit(const QString &text, const Shortcut &saved);
    static FailureOnShow ofDeletion(const QString &text, const Shortcut &deleted);
    // A refused edit that can no longer be sent (the backend has no such shortcut any more): the
    // user is told so, and it stays until the user answers it with a press made after it came.
    static FailureOnShow ofDroppedChange(const QString &text) { return {Source::DroppedChange, text}; }

    Source source() const { return m_source; }
    QString text() const { return m_text; }
    // What Retry sends again before it reads the list; none: Retry only reads the list.
    std::optional<Change> resend() const { return m_resend; }

    // Failures are numbered as they come on show; a press knows the number of the last one then.
    quint64 number() const { return m_number; }
    FailureOnShow numbered(quint64 number) const;

    // The shortcut whose refused change this is; none for the other failures.
    std::optional<QString> shortcutId() const;

    // Whether the read takes it off show as it starts (its spinner in its place).
    // failuresAtPress: the number of the last failure on show when the read was asked for.
    bool endsAsReadStarts(ListReload reload, quint64 failuresAtPress) const;
    // Whether a failed read's text replaces it.
    bool givesWayToFailedRead(ListReload reload, quint64 failuresAtPress) const;
    // Whether a list read in full replaces it (with nothing, or with an addition refused again).
    // additionsRetried: the read knows the outcome of every addition still waiting; false when
    // another read was sending one of them and its outcome did not come in time.
    bool givesWayToList(ListReload reload, quint64 failuresAtPress, bool additionsRetried) const;

    // Whether a reload of this kind tells the failure it brings on show (userRequestFailed), not
    // only shows it: only those the user asked for with a press.
    static bool toldBy(ListReload reload);

private:
    FailureOnShow(Source source, const QString &text)
        : m_source(source)
        , m_text(text)
    {
    }
    bool answeredBy(ListReload reload, quint64 failuresAtPress) const;
    bool endedByPress(ListReload reload, quint64 failuresAtPress) const;

    Source m_source;
    QString m_text;
    std::optional<Change> m_resend;
    quint64 m_number = 0;
};

} // namespace vantrel
