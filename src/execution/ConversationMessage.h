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

    // A new turn made at `at`, with a fresh upper-case UUID.
    static ConversationMessage make(const QString &content, bool isUser, const QDateTime &at);

    static ConversationMessage fromJson(const QJsonObject &object); // throws JsonDecodeError
    QJsonObject toJson() const;
    bool operator==(const ConversationMessage &) const = default;
};

} // namespace vantrel
