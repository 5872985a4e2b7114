#pragma once

#include <QObject>

namespace vantrel::platform {

// The application the user works in, remembered when a shortcut fires, so that the keyboard
// focus can go back to it after our own windows took it (the user clicked the result window,
// the application was activated). Windows of this process are never remembered.
class FocusReturn : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Notes the window that has the keyboard focus now; keeps the earlier one when the focus
    // is in one of our own windows or nowhere.
    virtual void rememberFocusedWindow() = 0;
    virtual bool hasRememberedWindow() const = 0;
    // Gives the focus back to the remembered window; false when there is none (any more).
    virtual bool returnFocus() = 0;
};

} // namespace vantrel::platform
