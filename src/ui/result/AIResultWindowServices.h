#pragma once

#include <QUrl>

class QSettings;

namespace vantrel {

class AppServices;
class ConversationContextManager;
class LoadingStateManager;
class PromptExecutionService;

namespace platform {
class FloatingPanels;
class Pasteboard;
}

// What a result window works with, handed in by its owner.
struct AIResultWindowServices {
    PromptExecutionService *execution = nullptr;
    LoadingStateManager *loading = nullptr;
    ConversationContextManager *conversations = nullptr;
    platform::Pasteboard *pasteboard = nullptr;
    // Shows the window on every desktop and keeps it out of the taskbar; none: plain window.
    platform::FloatingPanels *floatingPanels = nullptr;
    // Where the window's frame is kept.
    QSettings *settings = nullptr;
    // The update notice links here.
    QUrl downloadPage;

    // The application's services, as the composition root made them.
    static AIResultWindowServices from(AppServices &app);
};

} // namespace vantrel
