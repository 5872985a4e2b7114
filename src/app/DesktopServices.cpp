/*
 * Builds the desktop services from the environment's platform layers and intervals. Each service
 * is given only the layers and timings it uses. Nothing is started here.
 */
#include "app/DesktopServices.h"

#include "app/AccessibilityService.h"
#include "app/HotkeyManager.h"
#include "app/SelectionService.h"
#include "core/Environment.h"

namespace vantrel {

DesktopServices::DesktopServices(Environment &env)
{
    const Intervals &intervals = env.intervals;
    const PlatformLayers &layers = env.platform;
    // The accessibility service reads its status once during this construction, but it does not
    // poll until startMonitoring is called.
    m_accessibility = std::make_unique<AccessibilityService>(layers.accessibility, intervals.accessibilityPoll);
    m_hotkeys = std::make_unique<HotkeyManager>(layers.hotKeys, layers.keyTap,
                                                HotkeyManager::Timing{intervals.keyTapRetry, intervals.keySequenceWindow},
                                                env.clockSource());
    // The selection service gets six platform layers and four timings, listed in the order its
    // Layers and Timing structs declare them.
    m_selection = std::make_unique<SelectionService>(
        SelectionService::Layers{layers.pasteboard, layers.primarySelection, layers.keyPoster, layers.windowFocus,
                                 layers.screenReader, layers.accessibleSelection},
        SelectionService::Timing{intervals.selectionSnapshotDeadline, intervals.selectionCopyDeadline,
                                 intervals.selectionLateCopyWatch, intervals.signalWait});
}

DesktopServices::~DesktopServices() = default;

} // namespace vantrel
