#pragma once

#include <QString>

#include <optional>

namespace vantrel {

// How long a name the user gives may be: a shortcut's, or the account holder's at sign-up. A
// name is shown in lists, titles and greetings, and is sent and stored as typed, so a form
// refuses a longer one typed or pasted into it and says so; it never shortens what was typed.
// A name that was stored longer before is not the user's doing here: a form keeps it as it is.
class NameRule
{
public:
    // User-perceived characters.
    static constexpr qsizetype maxLength = 100;

    // None when the name fits; otherwise the sentence that says how long it is and what fits.
    static std::optional<QString> lengthProblem(const QString &name);
};

} // namespace vantrel
