/*
 * Fills each platform slot of the Environment with its X11, AT-SPI, libsecret, Qt or logind
 * implementation, storing whatever env.adopt returns for each new object. Two objects are built
 * from others: the key poster takes the hot key center, and the selected-text reader takes the
 * screen-reader presence, so those are created first and held in locals. installAll runs the
 * system layer before the input layer.
 */
#include "platform/DesktopLayers.h"

#include "core/Environment.h"
#include "platform/AtSpiScreenReaderPresence.h"
#include "platform/AtSpiSelectedText.h"
#include "platform/LibsecretSecretStore.h"
#include "platform/LogindSystemEvents.h"
#include "platform/QtPathMonitor.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11FloatingPanels.h"
#include "platform/x11/X11FocusReturn.h"
#include "platform/x11/X11HotKeyCenter.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11KeyTap.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11WindowFocus.h"

namespace vantrel::platform {

void DesktopLayers::installInput(Environment &env)
{
    auto *hotKeys = new X11HotKeyCenter;
    env.platform.hotKeys = env.adopt(hotKeys);
    env.platform.keyTap = env.adopt(new X11KeyTap);
    env.platform.keyPoster = env.adopt(new X11KeyPoster(hotKeys));
    // Two pasteboards: one on the clipboard, the other on the X11 primary selection.
    env.platform.pasteboard = env.adopt(new X11Pasteboard(QClipboard::Clipboard));
    env.platform.primarySelection = env.adopt(new X11Pasteboard(QClipboard::Selection));
    env.platform.windowFocus = env.adopt(new X11WindowFocus);
    // Built with the environment's input help page endpoint.
    env.platform.accessibility = env.adopt(new X11Accessibility(env.endpoints.inputHelpPage));
    env.platform.focusReturn = env.adopt(new X11FocusReturn);
    env.platform.floatingPanels = env.adopt(new X11FloatingPanels);
    auto *screenReader = new AtSpiScreenReaderPresence;
    env.platform.screenReader = env.adopt(screenReader);
    env.platform.accessibleSelection = env.adopt(new AtSpiSelectedText(screenReader));
}

void DesktopLayers::installSystem(Environment &env)
{
    env.platform.secretStore = env.adopt(new LibsecretSecretStore);
    env.platform.pathMonitor = env.adopt(new QtPathMonitor);
    env.platform.systemEvents = env.adopt(new LogindSystemEvents);
}

void DesktopLayers::installAll(Environment &env)
{
    installSystem(env);
    installInput(env);
}

} // namespace vantrel::platform
