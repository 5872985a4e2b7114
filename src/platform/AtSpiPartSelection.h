#pragma once

#include "platform/AtSpiCalls.h"

#include <QString>

#include <QCoroTask>

#include <optional>

namespace vantrel::platform {

// What of a part's text is selected, as the part tells it.
class AtSpiPartSelection
{
public:
    // Where a part's selection runs, in its text's offsets, and the text there.
    struct Range {
        atspi::Object part;
        int from = 0;
        int to = 0;
        QString words;
    };

    // A part's first selection; none when it did not tell.
    static QCoro::Task<std::optional<Range>> firstOf(QDBusConnection bus, atspi::Object part, QDeadlineTimer deadline);
};

} // namespace vantrel::platform
