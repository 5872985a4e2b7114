#pragma once

#include "platform/WindowFocus.h"

#include <cstdint>

namespace vantrel::platform {

// The X input focus, on Qt's connection. The focus may sit on a window inside the
// application's top-level window; the top-level one (the one with WM_CLASS) speaks for it.
class X11WindowFocus : public WindowFocus
{
    Q_OBJECT
public:
    using WindowFocus::WindowFocus;

    std::optional<WindowClass> focusedWindowClass() const override;
    bool focusedWindowOwnsPrimary() const override;

private:
    // The focused window's top-level window (with WM_CLASS), or the focus window itself; 0 when none.
    std::uint64_t focusedTopLevel(WindowClass *windowClass) const;
};

} // namespace vantrel::platform
