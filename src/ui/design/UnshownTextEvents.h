#pragma once

class QAccessibleEvent;

namespace vantrel {

// A text control being built sends caret moves (its text, placeholder and cursor set up) before
// it is shown and before the focus lands in it. A screen reader asks about an event's source when
// it comes to that event, later: by then the control is shown and focused, so the reader takes
// the caret move for the focus arriving there, says only the caret's place (nothing, in an empty
// field), and the focus event that follows tells it nothing new. A window that opens on a field
// was heard only as the window. A control that is not shown has no caret anyone could follow: its
// caret and selection events are not passed on.
class UnshownTextEvents
{
public:
    UnshownTextEvents() = delete;

    // Whether the event is about the caret or selection of a widget that is not shown.
    static bool withheld(const QAccessibleEvent *event);
};

} // namespace vantrel
