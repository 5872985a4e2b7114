#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vantrel {

// A run's outcome as the history stores it. The raw value is the wire form.
enum class PromptStatus { Success, Error, Canceled };

namespace PromptStatuses {
QList<PromptStatus> allCases();
QString rawValue(PromptStatus status);
std::optional<PromptStatus> fromRawValue(const QString &raw);
QStringList rawValues();
QString displayName(PromptStatus status);
// A colour name, not a colour.
QString color(PromptStatus status);
}

// Where a run was made.
enum class Platform { Desktop, Web, Mobile };

namespace Platforms {
QList<Platform> allCases();
QString rawValue(Platform platform);
std::optional<Platform> fromRawValue(const QString &raw);
QStringList rawValues();
}

} // namespace vantrel
