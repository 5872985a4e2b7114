#include "app/GlobalHotkeys.h"

#include "app/AppServices.h"
#include "app/HotkeyRegistrar.h"
#include "app/SelectionService.h"
#include "app/ShortcutDispatcher.h"
#include "core/Environment.h"

namespace vantrel {

GlobalHotkeys::GlobalHotkeys(AppServices &services, QObject *parent)
    : HotkeyDispatch(parent)
{
    Environment &environment = services.environment();
    const Intervals &intervals = environment.intervals;
    m_registrar = new HotkeyRegistrar(services.hotkeys(), services.shortcuts(), services.authContext(),
                                      HotkeyRegistrar::Timing{intervals.hotKeyRegistration,
                                                              intervals.hotKeyRegistrationAfterAuthChange},
                                      this);
    ShortcutDispatcher::Services dispatch;
    dispatch.auth = services.authContext();
    dispatch.execution = services.promptExecution();
    dispatch.counters = services.actionCounters();
    dispatch.pasteboard = environment.platform.pasteboard;
    dispatch.focusReturn = environment.platform.focusReturn;
    m_dispatcher = new ShortcutDispatcher(
        dispatch, [selection = services.selection()] { return selection->currentSelection(); },
        [&environment] { return environment.now(); },
        environment.endpoints.downloadPage, this);
    m_registrar->setTrigger([dispatcher = m_dispatcher](const Shortcut &shortcut) { dispatcher->trigger(shortcut); });
}

void GlobalHotkeys::setupGlobalHotkeys()
{
    m_registrar->setup();
}

} // namespace vantrel
