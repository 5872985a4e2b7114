#include "platform/PrimaryAgeRule.h"

#include <array>

namespace vantrel::platform {

namespace {
struct UntoldToolkit {
    const char *offers; // a target that only this toolkit's owners offer
    PrimaryAgeRule::Keeping keeping;
};

// Toolkits whose owners do not tell when they took the selection, as each behaves. Tk takes
// PRIMARY once for a widget and keeps it while it owns it (later drags, double and triple clicks
// change no owner), tells "current time" for its time, and refuses to hand over a selection a
// click cleared; its owners name their application and window among their targets. Java takes
// PRIMARY anew at every gesture, refuses to tell its time and hands over a selection a click
// cleared: it says nothing of itself, and goes with every owner not known.
constexpr std::array kUntoldToolkits{
    UntoldToolkit{"TK_APPLICATION", PrimaryAgeRule::Keeping::HighlightOnly}, // Tk
};

// Whether server time `time` is `since` or later, across the wrap.
bool notBefore(std::uint32_t time, std::uint32_t since)
{
    return std::int32_t(time - since) >= 0;
}
} // namespace

PrimaryAgeRule::Keeping PrimaryAgeRule::keepingOf(const QList<QByteArray> &offers)
{
    for (const UntoldToolkit &toolkit : kUntoldToolkits) {
        if (offers.contains(QByteArray(toolkit.offers)))
            return toolkit.keeping;
    }
    return Keeping::UntilReplaced;
}

PrimaryAgeRule::Judgement PrimaryAgeRule::judge(const Evidence &evidence)
{
    // A selection is taken when its button is released, after that button's press.
    if (evidence.toldTakenAt) {
        const bool shown = !evidence.lastClick || notBefore(*evidence.toldTakenAt, *evidence.lastClick);
        return {shown ? Verdict::Shown : Verdict::OlderThanClick, Dating::OwnersWord};
    }
    if (keepingOf(evidence.offers) == Keeping::HighlightOnly)
        return {Verdict::Shown, Dating::Undated};
    // Without the owner changes, or any click, nothing tells; one taken before the watch began may
    // have been clicked away unseen.
    if (!evidence.watchingTakes || !evidence.lastClick)
        return {Verdict::Shown, Dating::Undated};
    if (!evidence.seenTakenAt)
        return {Verdict::OlderThanClick, Dating::Undated};
    return {notBefore(*evidence.seenTakenAt, *evidence.lastClick) ? Verdict::Shown : Verdict::OlderThanClick,
            Dating::OwnerChangeSeen};
}

} // namespace vantrel::platform
