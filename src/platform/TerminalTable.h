#pragma once

#include "core/platform/ScreenReaderPresence.h"
#include "core/platform/WindowFocus.h"

#include <optional>

namespace vantrel::platform {

// How the selection is copied out of an application. Terminals need their own way: the
// usual copy keystroke (Ctrl+Insert) is no copy key in a terminal and reaches the program
// running in it as input.
enum class CopyMethod {
    CopyKeystroke,          // Ctrl+Insert: GTK, Qt, browsers, office suites
    TerminalKeystroke,      // Ctrl+Shift+C: terminals that have a copy key
    PrimarySelection,       // no copy key at all: the selection that follows the mouse
    ReaderSelection,        // no keystroke while a screen reader runs: the selection the reader
                            // reads in the focused control, else the one that follows the mouse
    Unserved,               // nothing pressed, nothing read: the usual copy key is a mode key there,
                            // and what it keeps for the mouse is not what it shows selected
};

// How to copy from the focused window: the terminals and the vi-like editors we know, recognised by
// the window's class, and every other window, with and without a screen reader running.
class TerminalTable
{
public:
    // The way to copy from a window of that class; anything not in the table copies on the usual key.
    static CopyMethod copyMethodFor(const std::optional<WindowFocus::WindowClass> &windowClass,
                                    ScreenReader screenReader);
};

} // namespace vantrel::platform
