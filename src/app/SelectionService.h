#pragma once

#include <QString>

#include <QCoroTask>

namespace vantrel {

// The text selected in the application in front, copied the way a user would: the copy
// keystroke, a short wait, the clipboard read, and the user's clipboard put back whole.
class SelectionService
{
public:
    SelectionService() = delete;

    // Never fails: no selection, or no synthetic input, gives the empty text.
    static QCoro::Task<QString> currentSelection();
};

} // namespace vantrel
