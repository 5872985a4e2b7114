#pragma once

#include "core/platform/AssistiveTechnologyStatus.h"
#include "core/platform/WindowFocus.h"

#include <optional>

namespace vantrel::platform {

// How the selection is copied out of an application. Terminals need their own way: the
// usual copy keystroke (Ctrl+Insert) is no copy key in a terminal and reaches the program
// running in it as input.
enum class CopyMethod {
    CopyKeystroke,          // Ctrl+Insert: GTK, Qt, browsers, office suites
    ReaderSafeKeystroke,    // Ctrl+C: the same applications while a screen reader may take Insert
    TerminalKeystroke,      // Ctrl+Shift+C: terminals that have a copy key
    PrimarySelection,       // no copy key at all: the selection that follows the mouse
};

// How to copy from the focused window: the terminals we know, recognised by the window's class,
// and for every other window the copy keystroke that reaches it past a screen reader.
class TerminalTable
{
public:
    // The way to copy from a window of that class; anything not in the table is no terminal.
    static CopyMethod copyMethodFor(const std::optional<WindowFocus::WindowClass> &windowClass,
                                    AssistiveTechnology assistiveTechnology);
};

} // namespace vantrel::platform
