#pragma once

#include "history/PromptStatus.h"

#include "ui/design/StatusPill.h"

#include <QColor>
#include <QPalette>

namespace vantrel {

// How a run's status looks in every history view: green for a success, red for a failure,
// orange for a cancelled run.
class PromptStatusStyle
{
public:
    static StatusPill::Kind pillKind(PromptStatus status);
    static QColor color(PromptStatus status, const QPalette &palette);
};

} // namespace vantrel
