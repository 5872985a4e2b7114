#pragma once

#include "platform/AtSpiPageWalk.h"
#include "platform/AtSpiPartSelection.h"

#include <QCoroTask>

namespace vantrel::platform {

// A selection a part tells as placeholders of the parts inside it, followed down to where the
// page puts it.
class AtSpiSelectionFollow
{
public:
    // Through the one part it stands for at each step, to the text that holds it. Where it runs
    // over several parts, the words of its parts in order: down to the words at its two ends
    // (past a field, a check box, an image or any part without words there), and of the parts
    // between as many as the deadline affords. What is asked is the selection's depth and the
    // parts read.
    static QCoro::Task<AtSpiPageWalk::Walk> follow(QDBusConnection bus, AtSpiPartSelection::Range at,
                                                   QDeadlineTimer deadline);
};

} // namespace vantrel::platform
