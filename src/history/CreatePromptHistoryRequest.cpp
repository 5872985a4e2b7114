/*
 * Converts a create request to and from JSON using the run-field helpers it shares with stored
 * records.
 */
#include "history/CreatePromptHistoryRequest.h"

#include "history/HistoryJson.h"

namespace vantrel {

CreatePromptHistoryRequest CreatePromptHistoryRequest::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("CreatePromptHistoryRequest"));
    CreatePromptHistoryRequest out;
    HistoryJson::readRunFields(r, out);
    return out;
}

QJsonObject CreatePromptHistoryRequest::toJson() const
{
    QJsonObject o;
    // Absent optional fields are left out of the object.
    HistoryJson::writeRunFields(*this, o);
    return o;
}

} // namespace vantrel
