#pragma once

#include "core/platform/FocusReturn.h"

namespace vantrel::platform {

// Counts what was asked of it; a test says which window has the focus.
class FakeFocusReturn : public FocusReturn
{
    Q_OBJECT
public:
    using FocusReturn::FocusReturn;

    void rememberFocusedWindow() override
    {
        ++remembered;
        if (focused != 0)
            m_window = focused;
    }
    bool hasRememberedWindow() const override { return m_window != 0; }
    bool returnFocus() override
    {
        ++returned;
        if (m_window == 0)
            return false;
        focused = m_window;
        return true;
    }

    unsigned long focused = 1;   // the window that has the focus; 0: ours or none
    int remembered = 0;
    int returned = 0;

private:
    unsigned long m_window = 0;
};

} // namespace vantrel::platform
