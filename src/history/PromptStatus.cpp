#include "history/PromptStatus.h"

#include <QStringList>

namespace vantrel {

namespace PromptStatuses {

QList<PromptStatus> allCases()
{
    return {PromptStatus::Success, PromptStatus::Error, PromptStatus::Canceled};
}

QString rawValue(PromptStatus status)
{
    switch (status) {
    case PromptStatus::Success: return QStringLiteral("success");
    case PromptStatus::Error: return QStringLiteral("error");
    case PromptStatus::Canceled: return QStringLiteral("canceled");
    }
    return {};
}

std::optional<PromptStatus> fromRawValue(const QString &raw)
{
    for (PromptStatus s : allCases())
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

QStringList rawValues()
{
    QStringList out;
    for (PromptStatus s : allCases())
        out.append(rawValue(s));
    return out;
}

QString displayName(PromptStatus status)
{
    switch (status) {
    case PromptStatus::Success: return QStringLiteral("Success");
    case PromptStatus::Error: return QStringLiteral("Failed");
    case PromptStatus::Canceled: return QStringLiteral("Cancelled");
    }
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

} // namespace PromptStatuses

namespace Platforms {

QList<Platform> allCases()
{
    return {Platform::Desktop, Platform::Web, Platform::Mobile};
}

QString rawValue(Platform platform)
{
    switch (platform) {
    case Platform::Desktop: return QStringLiteral("desktop");
    case Platform::Web: return QStringLiteral("web");
    case Platform::Mobile: return QStringLiteral("mobile");
    }
    return {};
}

std::optional<Platform> fromRawValue(const QString &raw)
{
    for (Platform p : allCases())
        if (rawValue(p) == raw)
            return p;
    return std::nullopt;
}

QStringList rawValues()
{
    QStringList out;
    for (Platform p : allCases())
        out.append(rawValue(p));
    return out;
}

} // namespace Platforms

} // namespace vantrel
