/*
 * Defines a follow-up thread and the three kinds of thread, each paired with the word that names
 * it on the wire.
 */
#pragma once

#include "core/WireWord.h"
#include "execution/ConversationMessage.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace vantrel {

enum class ConversationType { Popup, Shortcut, Manual };

// The manager uses these words in conversation ids and in the stats' type counts, so changing one
// changes both.
constexpr std::array<WireWord<ConversationType>, 3> wireWords(ConversationType)
{
    using enum ConversationType;
    return {{{Popup, "popup"}, {Shortcut, "shortcut"}, {Manual, "manual"}}};
}
static_assert(wire::isWholeTable<ConversationType>());

// One follow-up thread: its turns in the order they were added.
struct ConversationContext {
    // Also the key under which the manager stores the thread.
    QString id;
    ConversationType type = ConversationType::Popup;
    QString modelName;
    std::optional<QString> initialContent;
    QList<ConversationMessage> messages;
    QDateTime createdAt;
    QDateTime lastActivity;

    static ConversationContext make(const QString &id, ConversationType type, const QString &modelName,
                                    const std::optional<QString> &initialContent, const QDateTime &now);
    void updateActivity(const QDateTime &now);
};

} // namespace vantrel
