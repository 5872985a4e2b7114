/*
 * Keeps refused changes as a list ordered by refusal, one additions refusal, the ids with a
 * request under way, and the latest waiting change per id.
 */
#include "shortcuts/UnsyncedChanges.h"

#include <algorithm>

namespace vantrel {

void UnsyncedChanges::refuse(const FailureOnShow &failure)
{
    const std::optional<QString> id = failure.shortcutId();
    // A failure without a shortcut id is never stored, which lets dropGone dereference every
    // stored id.
    if (!id)
        return;
    m_refused.removeIf([&](const FailureOnShow &f) { return f.shortcutId() == id; });
    // Removing then appending moves this shortcut's refusal to the end, so standing() shows it as
    // the latest.
    m_refused.append(failure);
}

void UnsyncedChanges::settle(const QString &id)
{
    m_refused.removeIf([&](const FailureOnShow &f) { return f.shortcutId() == id; });
}

QList<FailureOnShow> UnsyncedChanges::dropGone(const QList<ShortcutV2> &list)
{
    QList<FailureOnShow> gone;
    m_refused.removeIf([&](const FailureOnShow &f) {
        const QString id = *f.shortcutId();
        if (std::any_of(list.cbegin(), list.cend(), [&](const ShortcutV2 &s) { return s.id == id; }))
            return false;
        gone.append(f);
        return true;
    });
    return gone;
}

void UnsyncedChanges::refuseAdditions(const FailureOnShow &failure)
{
    m_additions = failure;
}

std::optional<FailureOnShow> UnsyncedChanges::standing() const
{
    if (!m_refused.isEmpty())
        return m_refused.constLast();
    return m_additions;
}

std::optional<UnsyncedChanges::Change> UnsyncedChanges::end(const QString &id)
{
    m_underWay.remove(id);
    const auto next = m_next.constFind(id);
    if (next == m_next.cend())
        return std::nullopt;
    // Copied before the erase, since the iterator's value is gone afterwards.
    const Change change = *next;
    m_next.erase(next);
    return change;
}

void UnsyncedChanges::createdAs(const QString &localId, const QString &backendId)
{
    const auto next = m_next.find(localId);
    if (next != m_next.end())
        next->shortcut.id = backendId;
}

void UnsyncedChanges::clear()
{
    m_refused.clear();
    m_additions.reset();
    m_next.clear();
}

} // namespace vantrel
