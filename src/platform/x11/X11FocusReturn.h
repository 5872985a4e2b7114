#pragma once

#include "core/platform/FocusReturn.h"

#include <QtGlobal>

namespace vantrel::platform {

// Focus return on X11. With a window manager the active window is read from and given back
// through _NET_ACTIVE_WINDOW, so the manager raises it and keeps its own bookkeeping right;
// without one, the input focus is read and set directly.
class X11FocusReturn : public FocusReturn
{
    Q_OBJECT
public:
    using FocusReturn::FocusReturn;

    void rememberFocusedWindow() override;
    bool hasRememberedWindow() const override { return m_window != 0; }
    bool returnFocus() override;

private:
    quint32 m_window = 0;
};

} // namespace vantrel::platform
