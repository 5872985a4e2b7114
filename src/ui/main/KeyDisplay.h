#pragma once

#include <QString>

namespace vantrel {

// Key combinations in this desktop's words. Shortcuts keep their labels in the shared stored
// form ("⌘+⇧+K", steps of a sequence joined by ","); what a user reads is "Shift+Super+K".
// Every view shows keys through this one function; nothing is ever stored in its form.
class KeyDisplay
{
public:
    KeyDisplay() = delete;

    // A stored label or key-sequence text as the user reads it: modifiers as Ctrl, Alt, Shift
    // and Super, in that order (the desktop's, whatever order the label has), Return as Enter,
    // Delete (the key left of it) as Backspace, steps joined by ", ".
    static QString text(const QString &storedLabel);
};

} // namespace vantrel
