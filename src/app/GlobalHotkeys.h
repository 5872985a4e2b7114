#pragma once

#include "app/HotkeyDispatch.h"

namespace vantrel {

class AppDelegate;
class AppServices;
class ClipboardSink;
class HotkeyRegistrar;
class PopupSink;
class ShortcutDispatcher;

// The delegate's hot keys over the application's services: the registrar keeps the grabs in
// step with the signed-in user's shortcuts, every press runs through the dispatcher, and the
// dispatcher hands each run to the sink of its output action.
class GlobalHotkeys : public HotkeyDispatch
{
    Q_OBJECT
public:
    // The delegate animates the status icon for clipboard runs.
    GlobalHotkeys(AppServices &services, AppDelegate *delegate, QObject *parent = nullptr);

    void setupGlobalHotkeys() override;

    HotkeyRegistrar *registrar() const { return m_registrar; }
    ShortcutDispatcher *dispatcher() const { return m_dispatcher; }
    PopupSink *popupSink() const { return m_popupSink; }
    ClipboardSink *clipboardSink() const { return m_clipboardSink; }

private:
    HotkeyRegistrar *m_registrar;
    ShortcutDispatcher *m_dispatcher;
    PopupSink *m_popupSink;
    ClipboardSink *m_clipboardSink;
};

} // namespace vantrel
