#pragma once

#include <QObject>

namespace vantrel {

// The prompt-history service. (Completed by the history work.)
class PromptHistoryManager : public QObject
{
    Q_OBJECT
public:
    PromptHistoryManager();
    static PromptHistoryManager *shared();

    // Forgets the previous user's history in memory; sends nothing.
    void clearAllData();
};

} // namespace vantrel
