#pragma once

#include "platform/AtSpiCalls.h"

#include <QCoroTask>

#include <optional>

namespace vantrel::platform {

// The control of an application that had the focus before the shortcut's keys took the keyboard.
class AtSpiFocusSearch
{
public:
    struct Found {
        atspi::Object control;
        bool editable = false;
    };

    // The one the application told last, while it is shown and has the focus still, or while no
    // window of the application is active (the shortcut's keys hold the keyboard, and GTK takes
    // the focus off its control); else the one that has it, searched a generation of controls at
    // a time, the active windows first (an application may move the focus without telling, as a
    // browser does from its address bar to the page it opens); else the one told last, while it
    // is still shown; else the one that has the focus once the keys are let go.
    static QCoro::Task<std::optional<Found>> controlThatHadTheFocus(QDBusConnection bus, atspi::Object application,
                                                                    std::optional<QString> toldLast,
                                                                    QDeadlineTimer deadline);
};

} // namespace vantrel::platform
