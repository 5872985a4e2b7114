#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantrel {

class JsonReader;

// Where a shortcut's answer goes. The raw value is the form the settings and the backend
// keep ("popup", "clipboard"); only reading and writing see it.
enum class OutputAction { Popup, Clipboard };

namespace OutputActions {
QList<OutputAction> allCases();
QString rawValue(OutputAction action);
// Exact match, case included.
std::optional<OutputAction> fromRawValue(const QString &raw);
QStringList rawValues();
// The action under the key. A value that is missing, null, not text or none of the raw values
// is refused with a console line and a JsonDecodeError: it never turns into another action.
OutputAction read(const JsonReader &reader, const QString &key);
// The same for a field that may be left out: absent when missing or null.
std::optional<OutputAction> readOptional(const JsonReader &reader, const QString &key);
}

} // namespace vantrel
