#pragma once

#include "platform/FloatingPanels.h"

namespace vantrel::platform {

// The hints as EWMH has them: _NET_WM_DESKTOP "all desktops", and the sticky, skip-taskbar and
// skip-pager states added to whatever states the window already asks for.
class X11FloatingPanels : public FloatingPanels
{
    Q_OBJECT
public:
    using FloatingPanels::FloatingPanels;

    void prepare(quintptr window) override;
};

} // namespace vantrel::platform
