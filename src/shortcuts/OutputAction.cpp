#include "shortcuts/OutputAction.h"

#include "core/Console.h"
#include "core/Json.h"

namespace vantrel::OutputActions {

QString format(OutputAction action)
{
    for (const OutputActionWords &row : wire::table<OutputAction>())
        if (row.value == action)
            return QString::fromUtf8(row.format);
    return {}; // unreachable: the table names every action (checked where it is declared)
}

OutputAction read(const JsonReader &reader, const QString &key)
{
    try {
        return reader.wireEnum<OutputAction>(key);
    } catch (const JsonDecodeError &error) {
        // The record is refused as a whole: guessing an action would run the user's shortcut
        // somewhere they never chose. The value itself is not printed: it may be anything.
        Console::line(QStringLiteral("OutputAction: refused a record: ") + error.message());
        throw;
    }
}

std::optional<OutputAction> readOptional(const JsonReader &reader, const QString &key)
{
    if (!reader.has(key))
        return std::nullopt;
    return read(reader, key);
}

} // namespace vantrel::OutputActions
