#pragma once

#include "shortcuts/OutputAction.h"

#include <QCoreApplication>
#include <QString>

namespace vantrel {

// The words the windows use for an output action: the pill in the shortcut list, and the
// title and description of the editor's option card.
class OutputActionLabels
{
    Q_DECLARE_TR_FUNCTIONS(OutputActionLabels)
public:
    // "Popup", "Clipboard".
    static QString pill(OutputAction action);
    static QString title(OutputAction action);
    static QString description(OutputAction action);
};

} // namespace vantrel
