#pragma once

#include "core/WireWord.h"

#include <QString>

#include <array>

namespace vantrel {

// A run's outcome as the history stores it.
enum class PromptStatus { Success, Error, Canceled };

constexpr std::array<WireWord<PromptStatus>, 3> wireWords(PromptStatus)
{
    using enum PromptStatus;
    return {{{Success, "success"}, {Error, "error"}, {Canceled, "canceled"}}};
}
static_assert(wire::isWholeTable<PromptStatus>());

namespace PromptStatuses {
QString displayName(PromptStatus status);
// A colour name, not a colour.
QString color(PromptStatus status);
}

// Where a run was made.
enum class Platform { Desktop, Web, Mobile };

constexpr std::array<WireWord<Platform>, 3> wireWords(Platform)
{
    using enum Platform;
    return {{{Desktop, "desktop"}, {Web, "web"}, {Mobile, "mobile"}}};
}
static_assert(wire::isWholeTable<Platform>());

} // namespace vantrel
