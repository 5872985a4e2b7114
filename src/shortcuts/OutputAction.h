#pragma once

#include "core/WireWord.h"

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace vantrel {

class JsonReader;

// Where a shortcut's answer goes. Its word is the form the settings and the backend keep; only
// reading and writing see it.
enum class OutputAction { Popup, Clipboard };

// A row of the action's table: its word, and the output format a record stores beside it.
struct OutputActionWords : WireWord<OutputAction> {
    const char *format;
};

constexpr std::array<OutputActionWords, 2> wireWords(OutputAction)
{
    using enum OutputAction;
    return {{{{Popup, "popup"}, "text"}, {{Clipboard, "clipboard"}, "clipboard"}}};
}
static_assert(wire::isWholeTable<OutputAction>());

namespace OutputActions {
// Whether every row names its format, and no two the same one.
constexpr bool hasEveryFormat()
{
    constexpr auto table = wireWords(OutputAction{});
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].format == nullptr || *table[i].format == '\0')
            return false;
        for (std::size_t j = 0; j < i; ++j)
            if (std::string_view(table[j].format) == std::string_view(table[i].format))
                return false;
    }
    return true;
}
static_assert(hasEveryFormat(), "every output action names an output format of its own");

// The output format a record with this action stores.
QString format(OutputAction action);

// The action under the key. A value that is missing, null, not text or none of the raw values
// is refused with a console line and a JsonDecodeError: it never turns into another action.
OutputAction read(const JsonReader &reader, const QString &key);
// The same for a field that may be left out: absent when missing or null.
std::optional<OutputAction> readOptional(const JsonReader &reader, const QString &key);
}

} // namespace vantrel
