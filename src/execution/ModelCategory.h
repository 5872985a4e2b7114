#pragma once

#include "core/WireWord.h"

#include <QString>

#include <array>

namespace vantrel {

// A model's class, derived from its id.
enum class ModelCategory { Pro, Flash, Lite };

constexpr std::array<WireWord<ModelCategory>, 3> wireWords(ModelCategory)
{
    using enum ModelCategory;
    return {{{Pro, "pro"}, {Flash, "flash"}, {Lite, "lite"}}};
}
static_assert(wire::isWholeTable<ModelCategory>());

namespace ModelCategories {
QString displayName(ModelCategory category);
QString description(ModelCategory category);
// By case-sensitive substring of the id: "pro" first, then "lite"/"mini"/"nano", else flash.
ModelCategory forModelId(const QString &modelId);
}

} // namespace vantrel
