/*
 * Builds, reads and writes single conversation turns; make gives each turn a fresh id and the
 * caller's time, while fromJson and toJson carry the same four fields under the keys id, content,
 * isUser and timestamp.
 */
#include "execution/ConversationMessage.h"

#include "core/IsoDate.h"
#include "core/Json.h"
#include "execution/ExecutionText.h"

namespace vantrel {

ConversationMessage ConversationMessage::make(const QString &content, bool isUser, const QDateTime &at)
{
    // The id comes from ExecutionText::newUuid, so two turns with identical text still differ by
    // id.
    return {ExecutionText::newUuid(), content, isUser, at};
}

ConversationMessage ConversationMessage::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("ConversationMessage"));
    return {r.string(QStringLiteral("id")), r.string(QStringLiteral("content")), r.boolean(QStringLiteral("isUser")),
            r.date(QStringLiteral("timestamp"))};
}

QJsonObject ConversationMessage::toJson() const
{
    return {{"id", id}, {"content", content}, {"isUser", isUser}, {"timestamp", IsoDate::formatWithMilliseconds(timestamp)}};
}

} // namespace vantrel
