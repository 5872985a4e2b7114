#pragma once

#include <QUrl>

namespace vantrel::platform {

// Qt's documented switch QT_LINUX_ACCESSIBILITY_ALWAYS_ON: Qt's AT-SPI bridge serves the session's
// accessibility bus whenever the bus is there, whatever the desktop's switches say at that moment.
// Qt 6.4 reads those switches once, when it first sees the bus launcher, and never again; and where
// the launcher has published its address on the X root window (every X11 login), the bridge takes
// itself for enabled before anything listens to it, and then never serves. Without this switch a
// screen reader started after the application would never hear it.
//
// Qt reads the variable the first time it sees the launcher: as the application object starts when
// the launcher runs already, or whenever the launcher appears later (the first reader of a session
// may start it). So it stays in our environment for the whole run, and every program we start is
// started without it: for them it would be a choice we made for the user's other applications.
class QtAccessibilitySwitch
{
public:
    // Before the QGuiApplication is made. Where the user set the variable, it is left as they set it,
    // and the programs we start get it too.
    static void setBeforeApplication();
    // Whether the variable in our environment is the one setBeforeApplication set.
    static bool isOurs();
    // Opens the address with the desktop's own program for it (QDesktopServices), which starts
    // without our switch. On the thread of the application object, as QDesktopServices is.
    static bool openUrl(const QUrl &url);
};

} // namespace vantrel::platform
