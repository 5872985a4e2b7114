#pragma once

#include "platform/AtSpiCalls.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

namespace vantrel::platform {

// The selection inside the focused control, read the way a screen reader reads it, or the parts
// of a page that reports none.
class AtSpiPageWalk
{
public:
    // A control met inside the focused one, with what it says of itself.
    struct Part {
        QList<atspi::Object> children;
        std::optional<QString> text; // none: it offers no text, or its text is not read
        bool passwordField = false;
        bool field = false; // it holds what the user types
    };

    // What the walk inside the focused control found.
    struct Walk {
        enum class End {
            Selection,   // one part holds the selection: `selected`
            AcrossParts, // it runs over several parts: their words in order in `partWords`
            Walked,      // no part tells a selection
            Untold,      // the deadline or the bound on the search came first, or an answer was missing
        };
        End end = End::Walked;
        QString selected;
        QStringList partWords;
        bool offersText = false; // the focused control itself offers text
        QHash<QString, Part> parts; // by path, where the page's words are read
        QStringList passwordFields; // met on the way
    };

    // Each generation of parts is asked at once; the first that tells a selection ends the
    // search, and a selection it tells as placeholders of parts is followed down to them.
    // `readWords`: a page's own words are read on the way, for where it tells no selection.
    static QCoro::Task<Walk> walkInside(QDBusConnection bus, atspi::Object focused, bool readWords,
                                        QDeadlineTimer deadline);
    // The text of each part read where it is, as a reader reads a page; its parts' words stand
    // where their placeholders do, and a field's content is left out.
    static QString wordsOf(const Walk &walk, const QString &path);
};

} // namespace vantrel::platform
