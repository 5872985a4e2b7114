#pragma once

#include <QString>

namespace vantrel {

// How the settings and the usage log write numbers, dates and states for the user.
class SettingsFormat
{
public:
    // An integer in the user's locale, with grouping (12,500 in English).
    static QString count(qint64 value);
    // A wire date and time ("2026-01-05T10:00:00Z", with or without fractional seconds) as a
    // date in the user's locale and time zone ("Jan 5, 2026"); any other text unchanged.
    static QString planDate(const QString &text);
    // A backend state or kind as a label: "active" → "Active", "past_due" stays one word; each
    // word's first letter up, the rest down.
    static QString capitalizedWords(const QString &text);
};

} // namespace vantrel
