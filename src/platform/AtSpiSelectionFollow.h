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
    // Through the one part it stands for at each step, to the text that holds it; where it runs
    // over several parts, to the words at its two ends. What is asked is the selection's depth.
    static QCoro::Task<AtSpiPageWalk::Walk> follow(QDBusConnection bus, AtSpiPartSelection::Range at,
                                                   QDeadlineTimer deadline);
};

} // namespace vantrel::platform
