#include "execution/ConversationContext.h"


namespace vantrel {

namespace ConversationTypes {

QString rawValue(ConversationType type)
{
    switch (type) {
    case ConversationType::Popup: return QStringLiteral("popup");
    case ConversationType::Shortcut: return QStringLiteral("shortcut");
    case ConversationType::Manual: return QStringLiteral("manual");
    }
    return {};
}

std::optional<ConversationType> fromRawValue(const QString &raw)
{
    for (ConversationType type : allCases())
        if (rawValue(type) == raw)
            return type;
    return std::nullopt;
}

QList<ConversationType> allCases()
{
    return {ConversationType::Popup, ConversationType::Shortcut, ConversationType::Manual};
}

} // namespace ConversationTypes

ConversationContext ConversationContext::make(const QString &id, ConversationType type, const QString &modelName,
                                              const std::optional<QString> &initialContent, const QDateTime &now)
{
    ConversationContext c;
    c.id = id;
    c.type = type;
    c.modelName = modelName;
    c.initialContent = initialContent;
    c.createdAt = now;
    c.lastActivity = c.createdAt;
    return c;
}

void ConversationContext::updateActivity(const QDateTime &now)
{
    lastActivity = now;
}

} // namespace vantrel
