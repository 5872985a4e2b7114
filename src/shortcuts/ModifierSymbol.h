#pragma once

#include "core/WireWord.h"

#include <array>

namespace vantrel {

// The four modifier names of a key label, in their canonical order. The names are the stored
// labels' own: a label keeps its form on this desktop too.
enum class ModifierSymbol { command, option, control, shift };

constexpr std::array<WireWord<ModifierSymbol>, 4> wireWords(ModifierSymbol)
{
    using enum ModifierSymbol;
    return {{{command, "⌘"}, {option, "⌥"}, {control, "Control"}, {shift, "⇧"}}};
}
static_assert(wire::isWholeTable<ModifierSymbol>());

} // namespace vantrel
