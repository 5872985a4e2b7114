#pragma once

#include "ui/history/PromptHistoryWindowServices.h"

#include <QDateTime>

#include <chrono>
#include <functional>

class QDialog;
class QObject;
class QWidget;

namespace vantrel {

class AccessibilityService;
class ActionCounters;
class AnalyticsClient;
class AppServices;
class AuthContext;
class CloudShortcutStoreV2;
class HotkeyManager;
class ModelManager;
class PromptExecutionService;
class SessionSupervisor;
struct Shortcut;

namespace platform {
class Pasteboard;
class SystemEvents;
}

// What the main window and its shortcut editor work with, handed in by the scene. The sheets
// that other windows provide come in as factories, so the window does not depend on them.
struct MainWindowServices {
    CloudShortcutStoreV2 *store = nullptr;
    // Shown only when the analytics cannot be reached.
    ActionCounters *counters = nullptr;
    AccessibilityService *accessibility = nullptr;
    AnalyticsClient *analytics = nullptr;
    AuthContext *auth = nullptr;
    SessionSupervisor *session = nullptr;
    PromptExecutionService *execution = nullptr;
    HotkeyManager *hotkeys = nullptr;
    platform::Pasteboard *pasteboard = nullptr;
    platform::SystemEvents *systemEvents = nullptr;
    PromptHistoryWindowServices history;
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };

    // Each opening of the editor gets a catalogue of its own, parented to the editor.
    std::function<ModelManager *(QObject *parent)> makeModelManager;
    // The settings sheet and a shortcut's usage log: window-modal dialogs of the main window,
    // deleted when they close.
    std::function<QDialog *(QWidget *parent)> makeSettingsSheet;
    std::function<QDialog *(const Shortcut &shortcut, QWidget *parent)> makeUsageLogSheet;
    // The version banners above the metrics; none leaves their place empty.
    std::function<QWidget *(QWidget *parent)> makeGracePeriodBanner;
    std::function<QWidget *(QWidget *parent)> makeOfflineBanner;
    // Tells that this sign-in will not be remembered; none leaves its place empty.
    std::function<QWidget *(QWidget *parent)> makeSignInNotKeptBanner;

    // Key capture listens this long at most, redrawing its progress every tick; the editor
    // closes this long after a save.
    std::chrono::milliseconds captureTick{100};
    std::chrono::milliseconds captureLimit{10000};
    std::chrono::milliseconds closeAfterSave{2000};
    // The longest a failure that came while the window was hidden waits for the window to be
    // active before it is said.
    std::chrono::milliseconds untoldPatience{1000};

    // The application's services, as the composition root made them.
    static MainWindowServices from(AppServices &app);
};

} // namespace vantrel
