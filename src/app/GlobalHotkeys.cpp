/*
 * Connects the global hot keys to shortcut execution. The registrar registers the shortcuts from
 * the content layer and fires a trigger, the trigger hands the shortcut to the dispatcher, and the
 * dispatcher runs it through prompt execution. The result goes to the popup sink or the clipboard
 * sink, chosen by output action. All four objects are children of this one.
 */
#include "app/GlobalHotkeys.h"

#include "account/AccountServices.h"
#include "app/AppServices.h"
#include "app/ClipboardSink.h"
#include "app/DesktopServices.h"
#include "app/HotkeyRegistrar.h"
#include "app/PopupSink.h"
#include "app/SelectionService.h"
#include "app/ShortcutDispatcher.h"
#include "core/Environment.h"
#include "execution/ExecutionServices.h"
#include "shortcuts/ContentServices.h"

namespace vantrel {

GlobalHotkeys::GlobalHotkeys(AppServices &services, AppDelegate *delegate, QObject *parent)
    : HotkeyDispatch(parent)
{
    Environment &environment = services.environment();
    const Intervals &intervals = environment.intervals;
    // Asking for the desktop, content and account layers builds them through AppServices if they
    // do not exist yet.
    m_registrar = new HotkeyRegistrar(services.desktop().hotkeys(), services.content().shortcuts(), services.account().authContext(),
                                      HotkeyRegistrar::Timing{intervals.hotKeyRegistration,
                                                              intervals.hotKeyRegistrationAfterAuthChange},
                                      this);
    ShortcutDispatcher::Services dispatch;
    dispatch.auth = services.account().authContext();
    dispatch.execution = services.execution().promptExecution();
    dispatch.counters = services.content().actionCounters();
    dispatch.focusReturn = environment.platform.focusReturn;
    // The clock lambda captures the environment by reference, so the environment must outlive the
    // dispatcher. The selection lambda holds a raw pointer owned by the desktop layer.
    m_dispatcher = new ShortcutDispatcher(
        dispatch, [selection = services.desktop().selection()] { return selection->currentSelection(); },
        [&environment] { return environment.now(); }, this);
    m_popupSink = new PopupSink(environment.endpoints.downloadPage, this);
    m_clipboardSink = new ClipboardSink(environment.platform.pasteboard, delegate, this);
    // Only these two output actions have a sink here.
    m_dispatcher->setSink(OutputAction::Popup, m_popupSink);
    m_dispatcher->setSink(OutputAction::Clipboard, m_clipboardSink);
    // The trigger is set after both sinks are attached, so any shortcut that fires reaches a
    // dispatcher already able to route its result.
    m_registrar->setTrigger([dispatcher = m_dispatcher](const Shortcut &shortcut) { dispatcher->trigger(shortcut); });
}

void GlobalHotkeys::setupGlobalHotkeys()
{
    // Registration is left to the registrar, which follows the shortcut list and the auth context
    // with its own delays.
    m_registrar->setup();
}

} // namespace vantrel
