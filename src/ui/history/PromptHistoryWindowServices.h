#pragma once

#include <QDateTime>
#include <QPointer>

#include <chrono>
#include <functional>

class QSettings;

namespace vantrel {

class AppServices;
class PromptHistoryManager;

namespace platform {
class Pasteboard;
}

// What the history window works with, handed in by its owner.
struct PromptHistoryWindowServices {
    PromptHistoryManager *history = nullptr;
    platform::Pasteboard *pasteboard = nullptr;
    // Where the window's frame and the second table's column widths are kept.
    QSettings *settings = nullptr;
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    // How long the detail panel shows its loading note, and the copy confirmation stays.
    std::chrono::milliseconds detailReveal{};
    std::chrono::milliseconds copyConfirmation{};

    // The application's services, as the composition root made them.
    static PromptHistoryWindowServices from(AppServices &app);
};

} // namespace vantrel
