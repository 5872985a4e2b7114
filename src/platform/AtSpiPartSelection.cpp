#include "platform/AtSpiPartSelection.h"

#include "platform/AtSpiProperties.h"
#include "platform/AtSpiTextUnits.h"

#include <algorithm>
#include <utility>

namespace vantrel::platform {

namespace {

using Offsets = std::pair<int, int>;

// Where the selection's moving end (the caret) lies, when the part has none: after the part, the
// selection runs to the part's end. What holds the part tells where its caret is, and where the
// part's placeholder stands in its text.
QCoro::Task<bool> caretIsPastPart(QDBusConnection bus, atspi::Object part, QDeadlineTimer deadline)
{
    using namespace atspi;
    const auto parentCall = propertyCall(bus, part, kAccessible, kParentProperty, deadline);
    const auto endCall = propertyCall(bus, part, kHyperlink, kEndIndexProperty, deadline);
    const std::optional<Object> holder = objectProperty(co_await answerOf(parentCall, deadline));
    const std::optional<int> end = numberProperty(co_await answerOf(endCall, deadline));
    if (!holder || !end || holder->bus != part.bus)
        co_return false;
    const std::optional<int> caret = co_await caretOf(bus, *holder, deadline);
    co_return caret && *end > 0 && *caret >= *end;
}

// Which of two ways of counting the selection's offsets the part's own answers confirm: the
// caret stands at one end of a selection; without one in the part, a caret past it puts the
// selection's end at the part's end. None when both fit, or neither.
QCoro::Task<std::optional<Offsets>> confirmedRange(QDBusConnection bus, atspi::Object part, std::optional<Offsets> asTold,
                                                   std::optional<Offsets> countedTwice, int characters,
                                                   std::optional<int> caret, QDeadlineTimer deadline)
{
    const auto fits = [](const std::optional<Offsets> &range, int offset) {
        return range && (range->first == offset || range->second == offset);
    };
    bool fitsTold = false;
    bool fitsTwice = false;
    if (caret && *caret >= 0) {
        fitsTold = fits(asTold, *caret);
        fitsTwice = fits(countedTwice, *caret);
    } else if (caret && co_await caretIsPastPart(bus, part, deadline)) {
        fitsTold = asTold && asTold->second == characters;
        fitsTwice = countedTwice && countedTwice->second == characters;
    }
    if (fitsTold == fitsTwice)
        co_return std::nullopt;
    co_return fitsTold ? asTold : countedTwice;
}

} // namespace

int AtSpiPartSelection::Range::offsetAt(qsizetype index) const
{
    const QString before = words.left(index);
    qsizetype offset = from + AtSpiTextUnits::codePoints(before);
    if (padded)
        offset += before.size() - AtSpiTextUnits::codePoints(before);
    return int(offset);
}

qsizetype AtSpiPartSelection::Range::indexAt(int offset) const
{
    // Counted as offsetAt counts: a character beyond one UTF-16 unit is one offset, and one more
    // for its padding where the application pads.
    qsizetype index = 0;
    for (qsizetype at = from; at < offset && index < words.size();) {
        const bool wide = words.at(index).isHighSurrogate() && index + 1 < words.size();
        index += wide ? 2 : 1;
        at += wide && padded ? 2 : 1;
    }
    return index;
}

QCoro::Task<std::optional<AtSpiPartSelection::Range>> AtSpiPartSelection::firstOf(QDBusConnection bus, atspi::Object part,
                                                                                QDeadlineTimer deadline)
{
    using namespace atspi;
    const auto range = co_await askObject(bus, part, kText, kGetSelection, oneNumber(0), deadline);
    if (!range || range->signature() != QLatin1String("ii"))
        co_return std::nullopt;
    Range selected{part, range->arguments().at(0).toInt(), range->arguments().at(1).toInt(), QString()};
    if (selected.to <= selected.from)
        co_return selected;
    // The whole text, once: what it holds shows whether its offsets can be counted more than one way.
    const auto whole = co_await askObject(bus, part, kText, kGetText, twoNumbers(0, -1), deadline);
    if (!whole || whole->signature() != QLatin1String("s"))
        co_return std::nullopt;
    const QString text = whole->arguments().constFirst().toString();
    if (!AtSpiTextUnits::holdsWideCharacters(text) || AtSpiTextUnits::padded(text)) {
        // Every count agrees here. A range past the text's end holds what the text holds, as the
        // part's own GetText answers it.
        const int end = int(AtSpiTextUnits::codePoints(text));
        const std::optional<QString> words = AtSpiTextUnits::cut(text, selected.from, std::min(selected.to, end));
        if (!words)
            co_return std::nullopt;
        selected.padded = AtSpiTextUnits::padded(text);
        selected.words = selected.padded ? AtSpiTextUnits::withoutPadding(*words) : *words;
        co_return selected;
    }
    // Its text holds characters that the counts tell apart, unpadded: the part counts them as
    // code points where its character count is theirs, and its selection is told as they are or
    // counted twice. Its caret tells which.
    const auto countCall = propertyCall(bus, part, kText, kCharacterCountProperty, deadline);
    const QCoro::Task<std::optional<int>> caretCall = caretOf(bus, part, deadline);
    const std::optional<int> characters = numberProperty(co_await answerOf(countCall, deadline));
    const std::optional<int> caret = co_await std::move(caretCall);
    if (!characters || *characters != AtSpiTextUnits::codePoints(text))
        co_return std::nullopt;
    std::optional<Offsets> asTold;
    if (selected.to <= *characters)
        asTold = Offsets{selected.from, selected.to};
    std::optional<Offsets> countedTwice;
    const std::optional<int> from = AtSpiTextUnits::fromCountedTwice(text, selected.from);
    const std::optional<int> to = AtSpiTextUnits::fromCountedTwice(text, selected.to);
    if (from && to)
        countedTwice = Offsets{*from, *to};
    std::optional<Offsets> confirmed = asTold;
    if (asTold != countedTwice)
        confirmed = co_await confirmedRange(bus, part, asTold, countedTwice, *characters, caret, deadline);
    if (!confirmed)
        co_return std::nullopt;
    const std::optional<QString> words = AtSpiTextUnits::cut(text, confirmed->first, confirmed->second);
    if (!words)
        co_return std::nullopt;
    selected.from = confirmed->first;
    selected.to = confirmed->second;
    selected.words = *words;
    co_return selected;
}

} // namespace vantrel::platform
