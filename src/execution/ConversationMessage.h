#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace vantrel {

// One turn of a follow-up thread; never changes once made.
struct ConversationMessage {
    QString id;
    QString content;
    bool isUser = false;
    QDateTime timestamp;

    // A new turn: a fresh upper-case UUID and the current time.
    static ConversationMessage make(const QString &content, bool isUser);

    static ConversationMessage fromJson(const QJsonObject &object); // throws JsonDecodeError
    QJsonObject toJson() const;
    bool operator==(const ConversationMessage &) const = default;
};

} // namespace vantrel
