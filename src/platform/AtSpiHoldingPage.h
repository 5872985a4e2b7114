#pragma once

#include "platform/AtSpiCalls.h"

#include <QCoroTask>

#include <optional>

namespace vantrel::platform {

// The page that holds a focused part of it. A part of a page that has the focus (a link, a
// summary, a heading made focusable: a reader's browse mode gives a link the focus as its caret
// enters it) tells only its own share of the page's selection, without a placeholder that would
// show there is more: the selection is the page's, and is read from the page.
class AtSpiHoldingPage
{
public:
    // The nearest document above the control, within a bounded number of levels; none when the
    // control stands in none (a window's own control), or the bus did not tell.
    static QCoro::Task<std::optional<atspi::Object>> of(QDBusConnection bus, atspi::Object control, QDeadlineTimer deadline);
};

} // namespace vantrel::platform
