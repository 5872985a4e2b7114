/*
 * Maps each run outcome to the label and the colour name the history shows for it, as plain
 * strings.
 */
#include "history/PromptStatus.h"

namespace vantrel::PromptStatuses {

QString displayName(PromptStatus status)
{
    switch (status) {
    case PromptStatus::Success: return QStringLiteral("Success");
    // An Error run is labelled "Failed", not by its enumerator's name.
    case PromptStatus::Error: return QStringLiteral("Failed");
    case PromptStatus::Canceled: return QStringLiteral("Cancelled");
    }
    // Reached only by a value outside the three enumerators, which gets an empty string.
    return {};
}

QString color(PromptStatus status)
{
    switch (status) {
    case PromptStatus::Success: return QStringLiteral("green");
    case PromptStatus::Error: return QStringLiteral("red");
    case PromptStatus::Canceled: return QStringLiteral("orange");
    }
    return {};
}

} // namespace vantrel::PromptStatuses
