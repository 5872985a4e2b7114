#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vantrel {

// A model's class, derived from its id.
enum class ModelCategory { Pro, Flash, Lite };

namespace ModelCategories {
QList<ModelCategory> allCases();
QString rawValue(ModelCategory category);
std::optional<ModelCategory> fromRawValue(const QString &raw);
QString displayName(ModelCategory category);
QString description(ModelCategory category);
// By case-sensitive substring of the id: "pro" first, then "lite"/"mini"/"nano", else flash.
ModelCategory forModelId(const QString &modelId);
}

} // namespace vantrel
