#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantrel {

// The envelope many of the backend's answers share: {"success": true or false, "error": …,
// "message": …}. "success" alone decides what the answer states; the reasons beside it are
// read as text when they are text and left out otherwise. So a reason of an unexpected type (a
// number, an object, null) never turns a stated refusal into an unreadable answer, nor into a
// success. Every reader of such an answer starts here, and so does every reader of the
// backend's error body ({"error": …, "message": …}), whose status has already refused.
struct SuccessEnvelope {
    bool success = false;
    // "error" when it is text, or the text "message" of an "error" object.
    std::optional<QString> error;
    // "message" when it is text.
    std::optional<QString> message;
    // What the body says to a user: "message", else the text "message" of an "error" object.
    // A bare "error" text is not among it: beside a message it is the backend's code for it.
    std::optional<QString> userMessage;

    // The reason a refusal gives: "message", else "error" (text, or an error object's message).
    std::optional<QString> reason() const { return message ? message : error; }

    // What the object states; nothing when it states nothing ("success" missing or not a
    // boolean), which is then an answer that cannot be read.
    static std::optional<SuccessEnvelope> read(const QJsonObject &object);
    // As read(), and throws JsonDecodeError (naming the record, for the console) when the
    // object states nothing.
    static SuccessEnvelope require(const QJsonObject &object, const QString &record);
    // The reasons of a body whose status already refused (an error body need not say
    // "success"), read as read() reads them; success is false.
    static SuccessEnvelope refusal(const QJsonObject &object);
};

} // namespace vantrel
