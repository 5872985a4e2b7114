#pragma once

#include <QString>

namespace vantrel {

// How the settings write numbers and dates for the user.
class SettingsFormat
{
public:
    // An integer in the user's locale, with grouping (12,500 in English).
    static QString count(qint64 value);
    // A wire date and time ("2026-01-05T10:00:00Z", with or without fractional seconds) as a
    // date in the user's locale and time zone ("Jan 5, 2026"); any other text unchanged.
    static QString planDate(const QString &text);
};

} // namespace vantrel
