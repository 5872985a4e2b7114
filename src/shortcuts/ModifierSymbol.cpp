/*
 * Maps each modifier to its label text and back by exact, case-sensitive comparison over the four
 * enumerators.
 */
#include "shortcuts/ModifierSymbol.h"

namespace vantrel {

QString rawValue(ModifierSymbol symbol)
{
    switch (symbol) {
    case ModifierSymbol::command: return QStringLiteral("⌘");
    case ModifierSymbol::option: return QStringLiteral("⌥");
    case ModifierSymbol::control: return QStringLiteral("Control");
    case ModifierSymbol::shift: return QStringLiteral("⇧");
    }
    // Reached only for a value outside the four enumerators, and gives an empty string.
    return {};
}

std::optional<ModifierSymbol> modifierSymbolFromRawValue(const QString &raw)
{
    for (auto symbol : {ModifierSymbol::command, ModifierSymbol::option, ModifierSymbol::control,
                        ModifierSymbol::shift}) {
        if (rawValue(symbol) == raw)
            return symbol;
    }
    return std::nullopt;
}

} // namespace vantrel
