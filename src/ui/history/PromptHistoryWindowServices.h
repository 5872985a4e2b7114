#pragma once

#include <QDateTime>
#include <QPointer>

#include <chrono>
#include <functional>

class QSettings;

namespace vantrel {

class Environment;
class NotificationCenter;
class PromptHistoryManager;

namespace platform {
class Pasteboard;
}

// What the history window works with, handed in by its owner.
struct PromptHistoryWindowServices {
    PromptHistoryManager *history = nullptr;
    platform::Pasteboard *pasteboard = nullptr;
    NotificationCenter *notifications = nullptr;
    // Where the window's frame and the second table's column widths are kept.
    QSettings *settings = nullptr;
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    std::chrono::milliseconds detailReveal = std::chrono::milliseconds(300);
    std::chrono::milliseconds copyConfirmation = std::chrono::milliseconds(2000);

    // The process-wide services of an environment; for the composition root and its owners.
    static PromptHistoryWindowServices from(Environment &environment);
};

} // namespace vantrel
