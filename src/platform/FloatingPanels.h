#pragma once

#include <QObject>

namespace vantrel::platform {

// What the window manager is told about our floating panels (the result window): such a
// panel belongs to whatever the user works on, so it is shown on every desktop and stays out
// of the taskbar and the pager.
class FloatingPanels : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Marks a top-level window that is about to be mapped (window managers read these hints
    // when a window appears, and drop them when it is withdrawn).
    virtual void prepare(quintptr window) = 0;
};

} // namespace vantrel::platform
