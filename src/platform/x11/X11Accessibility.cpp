#include "platform/x11/X11Accessibility.h"

#include "core/Log.h"
#include "platform/QtAccessibilitySwitch.h"
#include "platform/x11/X11Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vantrel::platform {

X11Accessibility::X11Accessibility(QUrl helpPage, QObject *parent)
    : Accessibility(parent)
    , m_helpPage(std::move(helpPage))
{
}

bool X11Accessibility::isTrusted(bool prompt)
{
    // Whether the server offers XTest does not change while a connection lasts, and the poll
    // reads this every second: ask the server once per connection, never on every call.
    Display *display = x11::qtDisplay();
    if (display != m_askedDisplay) {
        m_askedDisplay = display;
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        m_hasXTest = display && XTestQueryExtension(display, &event, &error, &major, &minor);
    }
    const bool trusted = display && m_hasXTest;
    if (prompt && !trusted)
        qCInfo(Log::platform) << "Synthetic input is not available in this session (an X11 session is needed)";
    return trusted;
}

void X11Accessibility::openSettings()
{
    if (m_helpPage.isValid())
        QtAccessibilitySwitch::openUrl(m_helpPage);
}

} // namespace vantrel::platform
