/*
 * Creates conversation threads stamped with the time the caller passes, and moves their activity
 * time forward on use.
 */
#include "execution/ConversationContext.h"

namespace vantrel {

ConversationContext ConversationContext::make(const QString &id, ConversationType type, const QString &modelName,
                                              const std::optional<QString> &initialContent, const QDateTime &now)
{
    ConversationContext c;
    c.id = id;
    c.type = type;
    c.modelName = modelName;
    c.initialContent = initialContent;
    c.createdAt = now;
    // Starts equal to createdAt, so idle time counts from creation until the first use.
    c.lastActivity = c.createdAt;
    return c;
}

void ConversationContext::updateActivity(const QDateTime &now)
{
    lastActivity = now;
}

} // namespace vantrel
