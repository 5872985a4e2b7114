#include "platform/AtSpiSelectionFollow.h"

#include "platform/AtSpiProperties.h"

#include <QDBusArgument>
#include <QMap>

#include <algorithm>
#include <array>
#include <vector>

namespace vantrel::platform::atspi {

namespace {
// Roles, as the bus numbers them, of parts read on the way.
constexpr uint kRoleListItemPart = 32;
// Controls and embedded parts, whose words a browser does not hand over as they tell them (a
// select's options, a check box's nothing, a frame's page; Firefox hands a button over without
// its words): passed over, as fields are.
constexpr std::array<uint, 15> kRolesPassedOver{
    6,  // canvas
    7,  // check box
    11, // combo box
    27, // image
    28, // internal frame
    33, // menu
    42, // progress bar
    43, // push button
    44, // radio button
    48, // scroll bar
    51, // slider
    52, // spin button
    62, // toggle button
    78, // embedded
    98, // list box
};

// The part whose placeholder stands at that offset of a part's text: the one its hypertext links
// there (a browser's text leaves are children that stand in no placeholder); where it offers no
// hypertext, its child of the same rank among the placeholders. None when neither told.
QCoro::Task<std::optional<Object>> partAt(QDBusConnection bus, Object holder, int offset, QDeadlineTimer deadline)
{
    const auto index = co_await askObject(bus, holder, kHypertext, kGetLinkIndex, oneNumber(offset), deadline);
    if (index && index->signature() == QLatin1String("i")) {
        const int link = index->arguments().constFirst().toInt();
        if (link < 0)
            co_return std::nullopt;
        const auto linked = co_await askObject(bus, holder, kHypertext, kGetLink, oneNumber(link), deadline);
        const std::optional<Object> hyperlink = objectIn(linked);
        if (!hyperlink)
            co_return std::nullopt;
        // Chromium finds the link by an offset counted in UTF-16 units, while its text and the
        // link's own start count characters: after a wide character it may name the link beside
        // the one asked for. The link's own start tells.
        const auto objectCall = sendTo(bus, *hyperlink, kHyperlink, kGetObject, oneNumber(0), deadline);
        const auto startCall = propertyCall(bus, *hyperlink, kHyperlink, kStartIndexProperty, deadline);
        const std::optional<Object> object = objectIn(co_await answerOf(objectCall, deadline));
        const std::optional<int> start = numberProperty(co_await answerOf(startCall, deadline));
        if (start && *start != offset)
            co_return std::nullopt;
        co_return object;
    }
    const auto text = co_await askObject(bus, holder, kText, kGetText, twoNumbers(0, offset), deadline);
    if (!text || text->signature() != QLatin1String("s"))
        co_return std::nullopt;
    const auto rank = int(text->arguments().constFirst().toString().count(QChar(kEmbeddedObject)));
    co_return objectIn(co_await askObject(bus, holder, kAccessible, kGetChildAtIndex, oneNumber(rank), deadline));
}

// How deep a selection is followed through parts inside parts; a page nests far less.
constexpr int kPartsDeepAtMost = 256;
// How many parts between a selection's two ends are read to confirm it, at most, and what of the
// deadline is kept for its ends and for what the application hands over after the reading.
constexpr int kPartsBetweenAtMost = 48;
constexpr qint64 kKeptForTheEndsMs = 350;

// The selection narrowed to the offsets from, to of the part's text.
AtSpiPartSelection::Range narrowed(AtSpiPartSelection::Range range, int from, int to)
{
    const qsizetype first = range.indexAt(from);
    const qsizetype last = range.indexAt(to);
    range.words = range.words.mid(first, last - first);
    range.from = from;
    range.to = to;
    return range;
}

bool holdsWords(QStringView text)
{
    const QList<uint> characters = text.toUcs4();
    return std::any_of(characters.cbegin(), characters.cend(), [](uint c) { return QChar::isLetterOrNumber(char32_t(c)); });
}

// What a part a selection is followed into says: its selection, or why it is not read.
struct Followed {
    enum class Answer {
        Told,
        // A control: a field (never read), a check box, a button, an image or another embedded
        // part. The browser hands it over its own way (a placeholder, a button's label, a text
        // area's text), or not at all.
        Control,
        PassedOver, // a part whose selection holds nothing, or that offers no text
        PasswordField,
        Untold,
    };
    Answer answer = Answer::Untold;
    AtSpiPartSelection::Range range;
};

// A list item shows its marker ("•", "α.", "aa.", "一、") as the start of its text, where a part of
// its own, the marker, holds it; the browser hands the item over without it. The marker's words
// are left out of what the item tells as selected.
QCoro::Task<AtSpiPartSelection::Range> withoutMarker(QDBusConnection bus, AtSpiPartSelection::Range item, QDeadlineTimer deadline)
{
    const std::optional<Object> first = objectIn(co_await askObject(bus, item.part, kAccessible, kGetChildAtIndex, oneNumber(0), deadline));
    if (!first || first->bus != item.part.bus)
        co_return item;
    const auto attributes = co_await askObject(bus, *first, kAccessible, QStringLiteral("GetAttributes"), noArguments(), deadline);
    if (!attributes || attributes->signature() != QLatin1String("a{ss}"))
        co_return item;
    const auto map = qdbus_cast<QMap<QString, QString>>(attributes->arguments().constFirst().value<QDBusArgument>());
    if (map.value(QStringLiteral("tag")) != QLatin1String("::marker"))
        co_return item;
    const auto marker = co_await askObject(bus, *first, kText, kGetText, twoNumbers(0, -1), deadline);
    if (!marker || marker->signature() != QLatin1String("s"))
        co_return item;
    const QString shown = marker->arguments().constFirst().toString();
    if (!shown.isEmpty() && item.words.startsWith(shown))
        co_return narrowed(item, item.offsetAt(shown.size()), item.to);
    co_return item;
}

// Where a run of text the page generates (a list marker, a CSS counter or label before or after an
// element's own text) begins and ends, as the part tells its text's attributes at that offset;
// none when the text there is the page's own, or the part did not tell.
std::optional<std::pair<int, int>> generatedRun(const std::optional<QDBusMessage> &run)
{
    if (!run || run->signature() != QLatin1String("a{ss}ii") || run->arguments().size() < 3)
        return std::nullopt;
    const auto attributes = qdbus_cast<QMap<QString, QString>>(run->arguments().constFirst().value<QDBusArgument>());
    if (attributes.value(QStringLiteral("auto-generated")) != QLatin1String("true"))
        return std::nullopt;
    return std::pair{run->arguments().at(1).toInt(), run->arguments().at(2).toInt()};
}

// Firefox tells the text a page generates at an element's start or end as a run of its own text
// attributes ("auto-generated"); the browser hands the element over without it. It is left out
// of what the part tells as selected.
QCoro::Task<AtSpiPartSelection::Range> withoutGeneratedText(QDBusConnection bus, AtSpiPartSelection::Range range,
                                                            QDeadlineTimer deadline)
{
    QVariantList first;
    first << range.from << false;
    QVariantList last;
    last << range.to - 1 << false;
    const auto firstCall = sendTo(bus, range.part, kText, QStringLiteral("GetAttributeRun"), first, deadline);
    const auto lastCall = sendTo(bus, range.part, kText, QStringLiteral("GetAttributeRun"), last, deadline);
    const std::optional<std::pair<int, int>> before = generatedRun(co_await answerOf(firstCall, deadline));
    const std::optional<std::pair<int, int>> after = generatedRun(co_await answerOf(lastCall, deadline));
    int from = range.from;
    int to = range.to;
    if (before && before->first <= from && before->second > from)
        from = std::min(before->second, to);
    if (after && after->second >= to && after->first < to)
        to = std::max(after->first, from);
    if (from == range.from && to == range.to)
        co_return range;
    co_return narrowed(range, from, to);
}

// The selection of the part whose placeholder stands at that offset of `holder`'s text. Its role
// and state are asked first: a field's content is never read (the user typed it, a password
// maybe), nor a part another application serves.
QCoro::Task<Followed> followInto(QDBusConnection bus, Object holder, int offset, QDeadlineTimer deadline)
{
    const std::optional<Object> part = co_await partAt(bus, holder, offset, deadline);
    if (!part)
        co_return Followed{};
    Followed followed;
    followed.range.part = *part;
    if (part->bus != holder.bus) {
        followed.answer = Followed::Answer::Control;
        co_return followed;
    }
    const auto roleCall = sendTo(bus, *part, kAccessible, kGetRole, noArguments(), deadline);
    const auto stateCall = sendTo(bus, *part, kAccessible, kGetState, noArguments(), deadline);
    const std::optional<uint> role = roleOf(co_await answerOf(roleCall, deadline));
    const auto state = co_await answerOf(stateCall, deadline);
    if (role && *role == kRolePasswordText) {
        followed.answer = Followed::Answer::PasswordField;
        co_return followed;
    }
    if (!role || !state)
        co_return followed;
    if (hasState(*state, kStateEditable)
        || std::find(kRolesPassedOver.cbegin(), kRolesPassedOver.cend(), *role) != kRolesPassedOver.cend()) {
        followed.answer = Followed::Answer::Control;
        co_return followed;
    }
    // Named: g++ 12 destroys a temporary passed to a coroutine inside co_await twice.
    const Object asked = *part;
    const std::optional<AtSpiPartSelection::Range> range = co_await AtSpiPartSelection::firstOf(bus, asked, deadline);
    // A part that offers no text (an image, an embedded part) answers none; one that tells a
    // selection that holds nothing is where the selection only touches (a drag past a
    // paragraph's end reaches the next one's start).
    if (!range) {
        if (!deadline.hasExpired())
            followed.answer = Followed::Answer::PassedOver;
        co_return followed;
    }
    if (range->to <= range->from) {
        followed.answer = Followed::Answer::PassedOver;
        co_return followed;
    }
    followed.answer = Followed::Answer::Told;
    followed.range = co_await withoutGeneratedText(bus, *range, deadline);
    // Chromium shows a list item's marker as a part of its own instead.
    if (*role == kRoleListItemPart && followed.range.from == 0)
        followed.range = co_await withoutMarker(bus, followed.range, deadline);
    co_return followed;
}

// A selection over several parts as far as it is read, in order: words, and parts not (yet) read.
struct Piece {
    QString words; // where no part stands
    std::optional<Object> holder; // a part not read: the one whose placeholder stands at `offset` of this one's text
    int offset = 0;
    bool control = false; // a control passed over, whose words are not read
};

QList<Piece> piecesOf(const AtSpiPartSelection::Range &range)
{
    QList<Piece> pieces;
    qsizetype start = 0;
    const QChar placeholder(kEmbeddedObject);
    for (qsizetype i = 0; i <= range.words.size(); ++i) {
        if (i < range.words.size() && range.words.at(i) != placeholder)
            continue;
        if (i > start)
            pieces.append(Piece{range.words.mid(start, i - start), std::nullopt, 0});
        if (i < range.words.size())
            pieces.append(Piece{QString(), range.part, range.offsetAt(i)});
        start = i + 1;
    }
    return pieces;
}

// The parts to read next: the first and the last part not read, where no words stand before (after)
// them yet, then those between while the deadline and the bound afford them, spread over the
// selection where the bound does not afford them all (a sidebar of links first takes no more
// than its share from the chapter after it). In order, each with whether it is at an end.
struct PartRead {
    qsizetype at = 0;
    bool atAnEnd = false;
    friend bool operator<(const PartRead &a, const PartRead &b) { return a.at < b.at; }
};

QList<PartRead> partsToRead(const QList<Piece> &line, int *betweenLeft, const QDeadlineTimer &deadline)
{
    const auto isPart = [](const Piece &piece) { return piece.holder.has_value(); };
    const auto hasWords = [](const Piece &piece) { return !piece.holder && holdsWords(piece.words); };
    QList<PartRead> chosen;
    const auto firstPart = std::find_if(line.cbegin(), line.cend(), isPart);
    if (firstPart != line.cend() && std::none_of(line.cbegin(), firstPart, hasWords))
        chosen.append(PartRead{firstPart - line.cbegin(), true});
    const auto lastPart = std::find_if(line.crbegin(), line.crend(), isPart);
    if (lastPart != line.crend() && std::none_of(line.crbegin(), lastPart, hasWords)) {
        const qsizetype at = line.crend() - lastPart - 1;
        if (chosen.isEmpty() || chosen.constFirst().at != at)
            chosen.append(PartRead{at, true});
    }
    const auto isChosen = [&chosen](qsizetype i) {
        return std::any_of(chosen.cbegin(), chosen.cend(), [i](const PartRead &read) { return read.at == i; });
    };
    // The parts between only once both ends are read down to their words: they confirm more, and
    // must not slow the ends, without which nothing is confirmed.
    if (chosen.isEmpty() && deadline.remainingTime() >= kKeptForTheEndsMs) {
        QList<qsizetype> between;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (isPart(line.at(i)) && !isChosen(i))
                between.append(i);
        }
        const qsizetype taken = std::min<qsizetype>(between.size(), *betweenLeft);
        for (qsizetype k = 0; k < taken; ++k)
            chosen.append(PartRead{between.at(k * between.size() / taken), false});
        *betweenLeft -= int(taken);
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

// The words of a selection over several parts, in order: each part at its two ends is read down
// to the words there, and a part without words there is passed over to the nearest words; the
// parts between are read as far as the bound and the deadline afford. None when a part at an end
// did not answer.
QCoro::Task<std::optional<QStringList>> wordsInOrder(QDBusConnection bus, const AtSpiPartSelection::Range &at,
                                                     QDeadlineTimer deadline, QStringList *passwordFields)
{
    QList<Piece> line = piecesOf(at);
    int betweenLeft = kPartsBetweenAtMost;
    for (int round = 0; round < kPartsDeepAtMost; ++round) {
        const QList<PartRead> chosen = partsToRead(line, &betweenLeft, deadline);
        if (chosen.isEmpty())
            break;
        // Each one asked at once: a round costs the deepest of them.
        std::vector<QCoro::Task<Followed>> calls;
        calls.reserve(std::size_t(chosen.size()));
        for (const PartRead &read : chosen)
            calls.push_back(followInto(bus, *line.at(read.at).holder, line.at(read.at).offset, deadline));
        QList<Followed> answers;
        for (QCoro::Task<Followed> &call : calls)
            answers.append(co_await std::move(call));
        for (qsizetype k = chosen.size() - 1; k >= 0; --k) {
            const qsizetype i = chosen.at(k).at;
            const Followed &next = answers.at(k);
            if (next.answer == Followed::Answer::PasswordField)
                passwordFields->append(next.range.part.path);
            // A part between the ends that did not answer leaves a gap; one at an end leaves the
            // selection's end unknown.
            if (next.answer == Followed::Answer::Untold && (chosen.at(k).atAnEnd || deadline.hasExpired()))
                co_return std::nullopt;
            line.remove(i);
            if (next.answer == Followed::Answer::Control)
                line.insert(i, Piece{QString(), std::nullopt, 0, true});
            if (next.answer == Followed::Answer::Told) {
                const QList<Piece> inside = piecesOf(next.range);
                for (qsizetype p = inside.size() - 1; p >= 0; --p)
                    line.insert(i, inside.at(p));
            }
        }
    }
    // A control beyond the words at an end stands there as its placeholder: what the browser hands
    // over for it may begin or end the selection.
    QStringList words;
    bool controlFirst = false;
    bool controlLast = false;
    for (const Piece &piece : std::as_const(line)) {
        if (piece.control) {
            controlFirst = controlFirst || words.isEmpty();
            controlLast = !words.isEmpty();
        } else if (!piece.holder && holdsWords(piece.words)) {
            words.append(piece.words);
            controlLast = false;
        }
    }
    if (words.isEmpty())
        co_return std::nullopt;
    const QString placeholder{QChar(kEmbeddedObject)};
    if (controlFirst)
        words.prepend(placeholder);
    if (controlLast)
        words.append(placeholder);
    co_return words;
}

} // namespace

} // namespace vantrel::platform::atspi

namespace vantrel::platform {

QCoro::Task<AtSpiPageWalk::Walk> AtSpiSelectionFollow::follow(QDBusConnection bus, AtSpiPartSelection::Range at,
                                                              QDeadlineTimer deadline)
{
    using namespace atspi;
    using Walk = AtSpiPageWalk::Walk;
    Walk walk;
    walk.end = Walk::End::Untold;
    const QString onePart{QChar(kEmbeddedObject)};
    for (int depth = 0; depth < kPartsDeepAtMost; ++depth) {
        if (!at.words.contains(QChar(kEmbeddedObject))) {
            walk.end = Walk::End::Selection;
            walk.selected = at.words;
            co_return walk;
        }
        if (at.words != onePart) {
            const std::optional<QStringList> words = co_await wordsInOrder(bus, at, deadline, &walk.passwordFields);
            if (words) {
                walk.end = Walk::End::AcrossParts;
                walk.partWords = *words;
            }
            co_return walk;
        }
        const Followed next = co_await followInto(bus, at.part, at.from, deadline);
        if (next.answer == Followed::Answer::PasswordField)
            walk.passwordFields.append(next.range.part.path);
        if (next.answer != Followed::Answer::Told)
            co_return walk;
        at = next.range;
    }
    co_return walk;
}

} // namespace vantrel::platform
