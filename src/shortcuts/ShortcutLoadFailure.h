#pragma once

#include <QString>

#include <exception>

namespace vantrel {

// What a failed load of the shortcut list tells the user, and whether it means the session is
// over (the main window offers re-authentication for a text that mentions "Authentication"
// or "sign in").
struct ShortcutLoadFailure {
    QString text;
    bool signInRequired = false;

    static ShortcutLoadFailure from(const std::exception_ptr &failure);
    static QString sessionExpiredText()
    {
        return QStringLiteral("Authentication expired. Please sign in again to access your shortcuts.");
    }
};

} // namespace vantrel
