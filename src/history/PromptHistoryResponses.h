#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace vantrel {

// The answer to a create request.
struct CreatePromptHistoryResponse {
    QString id;
    static CreatePromptHistoryResponse fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

// The ids of the shortcuts that occur in the history.
struct DistinctShortcutsResponse {
    QStringList shortcutIds;
    static DistinctShortcutsResponse fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

// The answer to hiding a record: a JSON object whose "success" is the boolean true, or an empty
// 204. Anything else (an empty 200, a list, text, an object without a true "success") does not
// confirm that the record was hidden.
struct HideRecordResponse {
    static HideRecordResponse noContent() { return {}; }
    static HideRecordResponse fromJson(const QJsonObject &object);
};

} // namespace vantrel
