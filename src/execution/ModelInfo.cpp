/*
 * Builds model catalogue entries in three ways: a fixed default entry, an entry converted from
 * backend model fields, and an entry decoded from JSON. toJson writes the same nine keys that
 * fromJson reads, with the category as its wire word, and ModelsResponse wraps a list of entries
 * under "models".
 */
#include "execution/ModelInfo.h"

#include "core/Json.h"

#include <QJsonArray>

namespace vantrel {

ModelInfo ModelInfo::defaultModel()
{
    ModelInfo m;
    m.id = defaultModelId;
    m.name = defaultModelId;
    m.displayName = QStringLiteral("Gemini 2.5 Flash");
    m.description = QStringLiteral("Baseline model - balanced speed and capability");
    // Costs per million tokens, as ModelManager::estimateCost reads them.
    m.inputTokenCost = 0.3;
    m.outputTokenCost = 2.5;
    m.maxTokens = 1000000;
    m.available = true;
    m.category = ModelCategory::Flash;
    return m;
}

std::optional<ModelInfo> ModelInfo::fromBackend(const QString &id, const QString &displayName, double multiplierIn,
                                                qint64 maxTokensPerRequest, bool enabled,
                                                const std::optional<QString> &pricingNotes)
{
    // A disabled model yields nullopt, so callers simply leave it out of the list.
    if (!enabled)
        return std::nullopt;
    ModelInfo m;
    m.id = id;
    m.name = displayName;
    m.displayName = displayName;
    // The fallback is used only when no notes are given; an empty notes string stays empty.
    m.description = pricingNotes.value_or(QStringLiteral("AI model for text generation"));
    // The catalogue prices output like input: the backend's output multiplier is not shown.
    m.inputTokenCost = multiplierIn * 0.3 * 0.001;
    m.outputTokenCost = m.inputTokenCost;
    m.maxTokens = maxTokensPerRequest;
    m.available = true;
    // The category comes from substrings of the id, so "gemini-2.5-pro" becomes Pro.
    m.category = ModelCategories::forModelId(id);
    return m;
}

ModelInfo ModelInfo::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("ModelInfo"));
    ModelInfo m;
    m.id = r.string(QStringLiteral("id"));
    m.name = r.string(QStringLiteral("name"));
    m.displayName = r.string(QStringLiteral("displayName"));
    m.description = r.string(QStringLiteral("description"));
    m.inputTokenCost = r.number(QStringLiteral("inputTokenCost"));
    m.outputTokenCost = r.number(QStringLiteral("outputTokenCost"));
    m.maxTokens = r.int64(QStringLiteral("maxTokens"));
    m.available = r.boolean(QStringLiteral("available"));
    m.category = r.wireEnum<ModelCategory>(QStringLiteral("category"));
    return m;
}

QJsonObject ModelInfo::toJson() const
{
    return {{"id", id},
            {"name", name},
            {"displayName", displayName},
            {"description", description},
            {"inputTokenCost", Json::finite(inputTokenCost, QStringLiteral("inputTokenCost"))},
            {"outputTokenCost", Json::finite(outputTokenCost, QStringLiteral("outputTokenCost"))},
            {"maxTokens", maxTokens},
            {"available", available},
            {"category", wire::word(category)}};
}

ModelsResponse ModelsResponse::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("ModelsResponse"));
    // Each element of "models" is decoded with ModelInfo::fromJson.
    return {r.list<ModelInfo>(QStringLiteral("models"), &ModelInfo::fromJson)};
}

QJsonObject ModelsResponse::toJson() const
{
    QJsonArray array;
    for (const auto &m : models)
        array.append(m.toJson());
    return {{"models", array}};
}

} // namespace vantrel
