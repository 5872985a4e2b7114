#pragma once

#include "execution/ModelCategory.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vantrel {

// One entry of the model catalogue.
struct ModelInfo {
    QString id;
    QString name;
    QString displayName;
    QString description;
    double inputTokenCost = 0;
    double outputTokenCost = 0;
    qint64 maxTokens = 0;
    bool available = true;
    ModelCategory category = ModelCategory::Flash;

    // The built-in default entry, selected before anything is fetched.
    static ModelInfo defaultModel();
    // A catalogue entry from the backend's model fields; none for a disabled model.
    static std::optional<ModelInfo> fromBackend(const QString &id, const QString &displayName, double multiplierIn,
                                                qint64 maxTokensPerRequest, bool enabled,
                                                const std::optional<QString> &pricingNotes);

    static ModelInfo fromJson(const QJsonObject &object); // throws JsonDecodeError
    QJsonObject toJson() const;
    bool operator==(const ModelInfo &) const = default;
};

struct ModelsResponse {
    QList<ModelInfo> models;
    static ModelsResponse fromJson(const QJsonObject &object); // throws JsonDecodeError
    QJsonObject toJson() const;
};

inline const QString defaultModelId = QStringLiteral("gemini-2.5-flash");

} // namespace vantrel
