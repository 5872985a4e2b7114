#include "shortcuts/OutputAction.h"

#include "core/Console.h"
#include "core/Json.h"

namespace vantrel::OutputActions {

QList<OutputAction> allCases()
{
    return {OutputAction::Popup, OutputAction::Clipboard};
}

QString rawValue(OutputAction action)
{
    switch (action) {
    case OutputAction::Popup: return QStringLiteral("popup");
    case OutputAction::Clipboard: return QStringLiteral("clipboard");
    }
    return {};
}

std::optional<OutputAction> fromRawValue(const QString &raw)
{
    for (OutputAction action : allCases())
        if (rawValue(action) == raw)
            return action;
    return std::nullopt;
}

QStringList rawValues()
{
    QStringList out;
    for (OutputAction action : allCases())
        out.append(rawValue(action));
    return out;
}

OutputAction read(const JsonReader &reader, const QString &key)
{
    try {
        return *fromRawValue(reader.enumRaw(key, rawValues()));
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
