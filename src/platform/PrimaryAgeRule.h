#pragma once

#include "core/platform/WindowFocus.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <optional>

namespace vantrel::platform {

// Whether what a window owns in the selection that follows the mouse (PRIMARY) is what the user
// sees selected there now, or a highlight a click took away. Terminals and some toolkits keep
// owning a selection a click cleared: when the owner took it, by its own word or by the owner
// change seen, against the user's last click, tells which. An owner that does not tell is met as
// its toolkit behaves, recognised by what its owner offers.
class PrimaryAgeRule
{
public:
    using Verdict = WindowFocus::PrimaryAge::Verdict;

    // What is known of the selection and of the user's clicks. Times are the server's:
    // milliseconds that wrap around after 49 days.
    struct Evidence {
        std::optional<std::uint32_t> toldTakenAt; // when the owner says it took it; none: it does not say
        QList<QByteArray> offers;                 // the targets the owner offers
        bool watchingTakes = false;               // whether owner changes are watched
        std::optional<std::uint32_t> seenTakenAt; // the last owner change seen
        // The user's last press of a button that selects or clears; the start of the watch when
        // none came since (a click before it went unseen).
        std::optional<std::uint32_t> lastClick;
    };
    // Which time dates the selection, for rules that compare it with other events.
    enum class Dating {
        OwnersWord,      // the owner's own time stamp
        OwnerChangeSeen, // the owner change seen
        Undated,
    };
    struct Judgement {
        Verdict verdict = Verdict::Shown;
        Dating dating = Dating::Undated;
    };
    static Judgement judge(const Evidence &evidence);

    // How an owner that does not tell when it took its selection keeps it.
    enum class Keeping {
        // Hands over only what is highlighted now: its answer is the selection, whenever taken.
        HighlightOnly,
        // Keeps handing over what a click cleared, and takes the selection anew at each gesture:
        // one taken before the last click is no selection.
        UntilReplaced,
    };
    static Keeping keepingOf(const QList<QByteArray> &offers);
};

} // namespace vantrel::platform
