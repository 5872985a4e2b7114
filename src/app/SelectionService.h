#pragma once

#include <QString>

#include <QCoroTask>

namespace vantrel {

// The text selected in the application in front, copied the way a user would: the copy
// keystroke that application understands, a wait for its copy, the clipboard read, and the
// user's clipboard put back whole. In a terminal without a copy key the selection that
// follows the mouse is read instead, when that terminal holds it.
class SelectionService
{
public:
    SelectionService() = delete;

    // Never fails: no selection, no synthetic input, or a clipboard whose owner does not
    // answer gives the empty text. Line ends are "\n".
    static QCoro::Task<QString> currentSelection();
    // Whether a capture holds the clipboard: from its start until the user's clipboard is back,
    // which is a moment after currentSelection() has handed its copy over.
    static bool isCapturing();

    // Captured text with "\r\n" and lone "\r" line ends made "\n".
    static QString normalizedLineEnds(QString text);
};

} // namespace vantrel
