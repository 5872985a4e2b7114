#pragma once

#include <QObject>

namespace vantrel {

// The desktop side of the application as the delegate sees it: the main window, the tray
// item and the application's place in front of or behind the user's other windows. The
// delegate decides; a surface only carries out, and reports what the user asked of it.
class ShellSurface : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The tray item and its menu, when this desktop has a tray; the resting icon.
    virtual void installStatusItem() = 0;
    virtual bool hasStatusItem() const = 0;
    // The resting icon, or frame 0 to 3 of the processing animation.
    virtual void showStatusIcon() = 0;
    virtual void showProcessingFrame(int frame) = 0;

    virtual bool isMainWindowVisible() const = 0;
    virtual bool hasVisibleWindows() const = 0;
    // Sizes and places the main window, shows it and gives it the focus.
    virtual void showMainWindow() = 0;

    // Hides every window that may hide (floating result windows stay) until unhidden.
    virtual void hideApplication() = 0;
    virtual void unhideApplication() = 0;
    // Brings the application's windows in front and gives it the keyboard focus.
    virtual void activateApplication() = 0;
    // Gives the keyboard focus back to the application the user worked in.
    virtual void deactivateApplication() = 0;

Q_SIGNALS:
    // A left click on the tray item.
    void statusItemClicked();
    void openMainWindowRequested();
    void quitRequested();
};

} // namespace vantrel
