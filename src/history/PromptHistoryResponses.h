#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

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
// 204. "success": false is the backend's refusal, with its reason when that is text. Anything
// else (an empty 200, a list, text, an object without a boolean "success") does not confirm
// that the record was hidden, and fails to decode.
struct HideRecordResponse {
    bool hidden = true;
    std::optional<QString> refusalReason;

    static HideRecordResponse noContent() { return {}; }
    static HideRecordResponse fromJson(const QJsonObject &object);
};

} // namespace vantrel
