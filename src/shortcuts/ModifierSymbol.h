#pragma once

#include <QString>

#include <optional>

namespace vantrel {

// The four modifier names of a key label, in their canonical order.
enum class ModifierSymbol { command, option, control, shift };

// "⌘", "⌥", "Control", "⇧".
QString rawValue(ModifierSymbol symbol);
// Any text other than the four names gives none.
std::optional<ModifierSymbol> modifierSymbolFromRawValue(const QString &raw);

} // namespace vantrel
