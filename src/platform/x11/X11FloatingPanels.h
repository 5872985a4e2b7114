#pragma once

#include "core/platform/FloatingPanels.h"

namespace vantrel::platform {

// The hints as EWMH has them: _NET_WM_DESKTOP "all desktops", and the sticky state added to
// whatever states the window already asks for (never skip-taskbar or skip-pager: window
// switchers pass over windows that carry them).
class X11FloatingPanels : public FloatingPanels
{
    Q_OBJECT
public:
    using FloatingPanels::FloatingPanels;

    void prepare(quintptr window) override;
};

} // namespace vantrel::platform
