#include "execution/ModelCategory.h"

namespace vantrel::ModelCategories {

QString displayName(ModelCategory category)
{
    switch (category) {
    case ModelCategory::Pro: return QStringLiteral("Pro");
    case ModelCategory::Flash: return QStringLiteral("Flash");
    case ModelCategory::Lite: return QStringLiteral("Lite");
    }
    return {};
}

QString description(ModelCategory category)
{
    switch (category) {
    case ModelCategory::Pro: return QStringLiteral("Advanced reasoning and analysis");
    case ModelCategory::Flash: return QStringLiteral("Balanced speed and capability");
    case ModelCategory::Lite: return QStringLiteral("Ultra-fast lightweight models");
    }
    return {};
}

ModelCategory forModelId(const QString &modelId)
{
    if (modelId.contains(QLatin1String("pro")))
        return ModelCategory::Pro;
    // "gemini" itself contains "mini": only a "mini" outside the family name marks a small model,
    // or every Gemini model that is not a pro would count as lite.
    QString withoutFamily = modelId;
    withoutFamily.remove(QLatin1String("gemini"));
    if (modelId.contains(QLatin1String("lite")) || withoutFamily.contains(QLatin1String("mini"))
        || modelId.contains(QLatin1String("nano")))
        return ModelCategory::Lite;
    return ModelCategory::Flash;
}

} // namespace vantrel::ModelCategories
