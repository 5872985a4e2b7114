#pragma once

#include "core/platform/AccessibleSelection.h"
#include "platform/AtSpiCalls.h"

#include <QStringList>

#include <optional>

namespace vantrel::platform {

// The application on the accessibility bus that shows the window in front.
class AtSpiFrontApplication
{
public:
    struct Applications {
        std::optional<atspi::Object> front;
        QStringList onTheBus; // every application's connection, as the registry lists them; empty when not told
    };

    // The one whose connection the window's process holds, as the bus tells; else, where asked,
    // the one application whose window the bus calls active. Two that call a window active (one
    // of them has not told that it lost the focus yet) name none.
    static QCoro::Task<Applications> find(QDBusConnection bus, AccessibleSelection::Front front, QDeadlineTimer deadline);
};

} // namespace vantrel::platform
