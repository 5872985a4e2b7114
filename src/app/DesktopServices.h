#pragma once

#include <memory>

namespace vantrel {

class AccessibilityService;
class Environment;
class HotkeyManager;
class SelectionService;

// The desktop layer of the composition: hot keys, the selection and the accessibility status, made
// over the environment's desktop layers. It owns what it makes; its constructor starts nothing.
class DesktopServices
{
public:
    explicit DesktopServices(Environment &env);
    ~DesktopServices();
    DesktopServices(const DesktopServices &) = delete;
    DesktopServices &operator=(const DesktopServices &) = delete;

    AccessibilityService *accessibility() const { return m_accessibility.get(); }
    HotkeyManager *hotkeys() const { return m_hotkeys.get(); }
    SelectionService *selection() const { return m_selection.get(); }

private:
    std::unique_ptr<AccessibilityService> m_accessibility;
    std::unique_ptr<HotkeyManager> m_hotkeys;
    std::unique_ptr<SelectionService> m_selection;
};

} // namespace vantrel
