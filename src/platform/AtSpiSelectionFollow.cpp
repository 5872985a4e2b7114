#include "platform/AtSpiSelectionFollow.h"

#include "platform/ListMarker.h"

namespace vantrel::platform::atspi {

namespace {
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
        co_return objectIn(co_await askObject(bus, *hyperlink, kHyperlink, kGetObject, oneNumber(0), deadline));
    }
    QVariantList before;
    before << 0 << offset;
    const auto text = co_await askObject(bus, holder, kText, kGetText, before, deadline);
    if (!text || text->signature() != QLatin1String("s"))
        co_return std::nullopt;
    const auto rank = int(text->arguments().constFirst().toString().count(QChar(kEmbeddedObject)));
    co_return objectIn(co_await askObject(bus, holder, kAccessible, kGetChildAtIndex, oneNumber(rank), deadline));
}

// How deep a selection is followed through parts inside parts; a page nests far less.
constexpr int kPartsDeepAtMost = 256;

// What a part a selection is followed into says: its selection, or why it is not read.
struct Followed {
    enum class Answer {
        Told,
        None, // it tells a selection that holds nothing: the selection stops at its edge
        PasswordField,
        Field,
        Untold,
    };
    Answer answer = Answer::Untold;
    AtSpiPartSelection::Range range;
};

// The selection of the part whose placeholder stands at that offset of `holder`'s text. Its role,
// state and selection are asked at once; a field's content is never read (the user typed it, a
// password maybe), nor a part another application serves.
QCoro::Task<Followed> followInto(QDBusConnection bus, Object holder, int offset, QDeadlineTimer deadline)
{
    const std::optional<Object> part = co_await partAt(bus, holder, offset, deadline);
    if (!part || part->bus != holder.bus)
        co_return Followed{};
    const auto roleCall = sendTo(bus, *part, kAccessible, kGetRole, noArguments(), deadline);
    const auto stateCall = sendTo(bus, *part, kAccessible, kGetState, noArguments(), deadline);
    // Named: g++ 12 destroys a temporary passed to a coroutine inside co_await twice.
    const Object asked = *part;
    const std::optional<AtSpiPartSelection::Range> range = co_await AtSpiPartSelection::firstOf(bus, asked, deadline);
    const std::optional<uint> role = roleOf(co_await answerOf(roleCall, deadline));
    const auto state = co_await answerOf(stateCall, deadline);
    Followed followed;
    followed.range.part = *part;
    if (role && *role == kRolePasswordText)
        followed.answer = Followed::Answer::PasswordField;
    else if (!role || !state)
        followed.answer = Followed::Answer::Untold;
    else if (hasState(*state, kStateEditable))
        followed.answer = Followed::Answer::Field;
    // A part inside a selection tells what of it is selected; one that tells nothing is no
    // evidence of it.
    else if (range && range->to > range->from)
        followed = Followed{Followed::Answer::Told, *range};
    else if (range)
        followed.answer = Followed::Answer::None;
    co_return followed;
}

enum class End { First, Last };

// The words a selection over several parts begins (or ends) with: down through the parts whose
// placeholders stand at that end, to the text there, up to the next part of its own.
QCoro::Task<std::optional<QString>> wordsAtEnd(QDBusConnection bus, AtSpiPartSelection::Range at, End end, QDeadlineTimer deadline,
                                               QStringList *passwordFields)
{
    for (int depth = 0; depth < kPartsDeepAtMost; ++depth) {
        const QChar placeholder(kEmbeddedObject);
        if (at.words.isEmpty())
            co_return std::nullopt;
        // Where a list item's marker or space alone stands before the first part (after the
        // last), the words are in that part.
        if (end == End::First && at.words.front() != placeholder) {
            const qsizetype part = at.words.indexOf(placeholder);
            const QString piece = part < 0 ? at.words : at.words.left(part);
            if (part < 0 || !ListMarker::holdsNoWords(piece))
                co_return piece;
            at.from += int(piece.toUcs4().size());
            at.words.remove(0, part);
            continue;
        }
        if (end == End::Last && at.words.back() != placeholder) {
            const qsizetype part = at.words.lastIndexOf(placeholder);
            const QString piece = at.words.mid(part + 1);
            if (part < 0 || !ListMarker::holdsNoWords(piece))
                co_return piece;
            at.to -= int(piece.toUcs4().size());
            at.words.truncate(part + 1);
            continue;
        }
        const Followed next = co_await followInto(bus, at.part, end == End::First ? at.from : at.to - 1, deadline);
        if (next.answer == Followed::Answer::PasswordField)
            passwordFields->append(next.range.part.path);
        if (next.answer == Followed::Answer::None) {
            // A drag past a paragraph's end reaches the start of the next one, which then holds
            // none of it: the selection ends before that part.
            if (end == End::First) {
                at.words.remove(0, 1);
                ++at.from;
            } else {
                at.words.chop(1);
                --at.to;
            }
            continue;
        }
        if (next.answer != Followed::Answer::Told)
            co_return std::nullopt;
        at = next.range;
    }
    co_return std::nullopt;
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
            // Both ends at once: each costs its own depth.
            QStringList firstFields;
            QStringList lastFields;
            QCoro::Task<std::optional<QString>> firstCall = wordsAtEnd(bus, at, End::First, deadline, &firstFields);
            QCoro::Task<std::optional<QString>> lastCall = wordsAtEnd(bus, at, End::Last, deadline, &lastFields);
            const std::optional<QString> first = co_await std::move(firstCall);
            const std::optional<QString> last = co_await std::move(lastCall);
            walk.passwordFields << firstFields << lastFields;
            if (first && last) {
                walk.end = Walk::End::AcrossParts;
                walk.selected = *first;
                walk.lastWords = *last;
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
