#pragma once

#include "app/HotkeyDispatch.h"

namespace vantrel {

class AppServices;
class HotkeyRegistrar;
class ShortcutDispatcher;

// The delegate's hot keys over the application's services: the registrar keeps the grabs in
// step with the signed-in user's shortcuts, and every press runs through the dispatcher.
class GlobalHotkeys : public HotkeyDispatch
{
    Q_OBJECT
public:
    explicit GlobalHotkeys(AppServices &services, QObject *parent = nullptr);

    void setupGlobalHotkeys() override;

    HotkeyRegistrar *registrar() const { return m_registrar; }
    ShortcutDispatcher *dispatcher() const { return m_dispatcher; }

private:
    HotkeyRegistrar *m_registrar;
    ShortcutDispatcher *m_dispatcher;
};

} // namespace vantrel
