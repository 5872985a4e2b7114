#pragma once

#include "history/AnyCodable.h"
#include "history/PromptStatus.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QTypeInfo>

#include <optional>

namespace vantrel {

// One logged run as the backend returns it.
struct PromptHistoryRecord {
    QString id;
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
    QDateTime createdAt;
    QString appVersion;
    Platform platform = Platform::Desktop;
    std::optional<Metadata> metadata;
    std::optional<QString> requestId;

    static PromptHistoryRecord fromJson(const QJsonObject &object);
    QJsonObject toJson() const;

    // The first 100 characters and "..." for longer texts.
    QString inputPreview() const;
    QString outputPreview() const;
    QString formattedDuration() const;
    QString formattedCredits() const;
    // Short date and time in the user's locale and time zone.
    QString formattedCreatedAt() const;

    bool operator==(const PromptHistoryRecord &other) const = default;
};

} // namespace vantrel

// Every member moves as its bytes (Qt's shared values, optionals of them, plain numbers), so a
// growing list of records is moved by realloc instead of record by record: a page that makes
// a long list grow then costs no more than any other.
Q_DECLARE_TYPEINFO(vantrel::PromptHistoryRecord, Q_RELOCATABLE_TYPE);
