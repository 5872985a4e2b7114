#pragma once

#include "core/platform/WindowFocus.h"

#include <cstdint>
#include <optional>

struct _XDisplay;

namespace vantrel::platform {

// What a top-level window's program is built with, as far as the window and its program tell:
// Tk lists each program that runs it on the root window (its "send" registry, by a window of the
// program's own), and a Java program's process is the Java launcher's.
class X11WindowToolkit
{
public:
    static WindowFocus::Toolkit of(_XDisplay *display, std::uint64_t window, std::optional<qint64> process);
};

} // namespace vantrel::platform
