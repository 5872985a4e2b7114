#pragma once

#include "execution/ConversationMessage.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vantrel {

enum class ConversationType { Popup, Shortcut, Manual };

namespace ConversationTypes {
QString rawValue(ConversationType type);
std::optional<ConversationType> fromRawValue(const QString &raw);
QList<ConversationType> allCases();
}

// One follow-up thread: its turns in the order they were added.
struct ConversationContext {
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
