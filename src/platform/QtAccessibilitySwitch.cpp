#include "platform/QtAccessibilitySwitch.h"

#include <QDesktopServices>

namespace vantrel::platform {

namespace {
constexpr char kAlwaysOnVariable[] = "QT_LINUX_ACCESSIBILITY_ALWAYS_ON";
bool alwaysOnIsOurs = false;
} // namespace

void QtAccessibilitySwitch::setBeforeApplication()
{
    if (qEnvironmentVariableIsSet(kAlwaysOnVariable))
        return;
    qputenv(kAlwaysOnVariable, "1");
    alwaysOnIsOurs = true;
}

bool QtAccessibilitySwitch::isOurs()
{
    return alwaysOnIsOurs;
}

bool QtAccessibilitySwitch::openUrl(const QUrl &url)
{
    if (!alwaysOnIsOurs)
        return QDesktopServices::openUrl(url);
    // The program inherits the environment as it is while it starts (Qt forks inside this call,
    // without running the event loop), and Qt's bridge reads the switch only from the event loop:
    // taken out for the call alone, it is back before Qt could look.
    qunsetenv(kAlwaysOnVariable);
    const bool opened = QDesktopServices::openUrl(url);
    qputenv(kAlwaysOnVariable, "1");
    return opened;
}

} // namespace vantrel::platform
