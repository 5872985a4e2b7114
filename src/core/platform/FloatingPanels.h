#pragma once

#include <QObject>

namespace vantrel::platform {

// What the window manager is told about our floating panels (the result window): such a
// panel belongs to whatever the user works on, so it is shown on every desktop. It keeps its
// taskbar entry and its place in the window switcher (Alt+Tab): it opens without the keyboard,
// and that is how a user without a pointer reaches it to follow up, copy or close it.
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
