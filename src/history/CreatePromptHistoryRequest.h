#pragma once

#include "history/AnyCodable.h"
#include "history/PromptStatus.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantrel {

// The body that logs one run: a record without the fields the backend assigns.
struct CreatePromptHistoryRequest {
    QString shortcutId;
    std::optional<QString> shortcutName;
    QString inputText;
    QString outputText;
    PromptStatus status = PromptStatus::Success;
    std::optional<QString> errorMessage;
    QString model;
    std::optional<qint64> tokensInput;
    std::optional<qint64> tokensOutput;
    std::optional<double> creditsCharged;
    std::optional<qint64> durationMs;
    std::optional<Metadata> metadata;
    std::optional<QString> requestId;

    static CreatePromptHistoryRequest fromJson(const QJsonObject &object);
    // Throws JsonEncodeError for a non-finite number or an unsupported metadata value.
    QJsonObject toJson() const;

    bool operator==(const CreatePromptHistoryRequest &other) const = default;
};

} // namespace vantrel
