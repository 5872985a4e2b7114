/*
 * Picks the access chip's label and description. A granted status gets one text. A refused one is
 * told apart by session: an X11 server without synthetic input, or any session that is not X11.
 */
#include "ui/main/AccessibilityStatusText.h"

#include <QGuiApplication>

namespace vantrel {

AccessibilityStatusText AccessibilityStatusText::forStatus(bool granted, Session session)
{
    if (granted)
        return {tr("Accessibility: Granted"),
                tr("This session lets shortcuts copy the text selected in other applications. Click for help.")};
    if (session == Session::X11)
        return {tr("Accessibility: Not Granted"),
                tr("This X server offers no synthetic input (the XTEST extension): shortcuts cannot copy the "
                   "selected text. Click for help.")};
    return {tr("Accessibility: Not Granted"),
            tr("Shortcuts need an X11 session: global keys and copying the selection are closed on Wayland. "
               "Click for help.")};
}

AccessibilityStatusText::Session AccessibilityStatusText::currentSession()
{
    // Qt names its X11 platform "xcb"; every other platform, Wayland included, counts as Other.
    return QGuiApplication::platformName() == QLatin1String("xcb") ? Session::X11 : Session::Other;
}

} // namespace vantrel
