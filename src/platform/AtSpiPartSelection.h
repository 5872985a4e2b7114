#pragma once

#include "platform/AtSpiCalls.h"

#include <QString>

#include <QCoroTask>

#include <optional>

namespace vantrel::platform {

// What of a part's text is selected, as the part tells it: exactly the characters selected,
// whatever units the application counts its offsets in (AtSpiTextUnits).
class AtSpiPartSelection
{
public:
    // Where a part's selection runs, in the offsets its text and its hypertext are asked in, and
    // what it holds.
    struct Range {
        atspi::Object part;
        int from = 0;
        int to = 0;
        QString words;
        // The application counts a padding character after each wide character, which `words`
        // leaves out.
        bool padded = false;

        // The offset, in the part's text, of the character at that index of `words` (its end
        // where the index is the size of `words`). An offset of the part is counted with this,
        // never with the words' own length.
        int offsetAt(qsizetype index) const;
        // The other way round: the index in `words` of the first character at or past that offset
        // (the size of `words` past its end).
        qsizetype indexAt(int offset) const;
    };

    // A part's first selection; none when it did not tell, or when what it holds cannot be told
    // (its offsets fit more than one way of counting its text, or none).
    static QCoro::Task<std::optional<Range>> firstOf(QDBusConnection bus, atspi::Object part, QDeadlineTimer deadline);
};

} // namespace vantrel::platform
