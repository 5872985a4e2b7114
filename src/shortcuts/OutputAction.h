#pragma once

#include "core/WireWord.h"

#include <QString>

#include <array>
#include <optional>

namespace vantrel {

class JsonReader;

// Where a shortcut's answer goes. Its word is the form the settings and the backend keep; only
// reading and writing see it.
enum class OutputAction { Popup, Clipboard };

constexpr std::array<WireWord<OutputAction>, 2> wireWords(OutputAction)
{
    using enum OutputAction;
    return {{{Popup, "popup"}, {Clipboard, "clipboard"}}};
}

namespace OutputActions {
// The action under the key. A value that is missing, null, not text or none of the raw values
// is refused with a console line and a JsonDecodeError: it never turns into another action.
OutputAction read(const JsonReader &reader, const QString &key);
// The same for a field that may be left out: absent when missing or null.
std::optional<OutputAction> readOptional(const JsonReader &reader, const QString &key);
}

} // namespace vantrel
