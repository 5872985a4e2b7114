#include "platform/AtSpiPageWalk.h"

#include "platform/AtSpiPartSelection.h"
#include "platform/AtSpiSelectionFollow.h"

namespace vantrel::platform::atspi {
namespace {
using Walk = AtSpiPageWalk::Walk;
using Part = AtSpiPageWalk::Part;

// A browser's page can hold thousands of parts: past this many the search for a selection gives
// up, and nothing is taken.
constexpr int kPartsAtMost = 400;
// A page's words are read up to this many characters; a page longer than that tells nothing.
constexpr qsizetype kPageCharactersAtMost = 1 << 20;

QVariantList wholeText()
{
    QVariantList offsets;
    offsets << 0 << -1;
    return offsets;
}

// What is asked of each part, all at once.
struct PartQuestions {
    std::optional<QDBusPendingCall> interfaces;
    std::optional<QDBusPendingCall> selections;
    std::optional<QDBusPendingCall> children;
    std::optional<QDBusPendingCall> role;
    std::optional<QDBusPendingCall> state;
    std::optional<QDBusPendingCall> text;
};

// The text of each part read where it is, as a reader reads a page; its parts' words stand where
// their placeholders do, and a field's content is left out.
QString wordsAt(const Walk &walk, const QString &path, int depth)
{
    const auto part = walk.parts.constFind(path);
    if (part == walk.parts.cend() || part->field || part->passwordField || depth > kPartsAtMost)
        return QString();
    QString words;
    qsizetype child = 0;
    if (part->text) {
        for (const QChar c : *part->text) {
            if (c == QChar(kEmbeddedObject)) {
                if (child < part->children.size())
                    words += wordsAt(walk, part->children.at(child++).path, depth + 1);
            } else {
                words += c;
            }
        }
    }
    // A part with text of its own holds its parts' words where their placeholders stand; the
    // parts left over repeat its text (a browser's text leaves). One without text is its parts.
    if (!part->text) {
        for (; child < part->children.size(); ++child)
            words += QLatin1Char('\n') + wordsAt(walk, part->children.at(child).path, depth + 1);
    }
    return words;
}

} // namespace

} // namespace vantrel::platform::atspi

namespace vantrel::platform {

QString AtSpiPageWalk::wordsOf(const Walk &walk, const QString &path)
{
    return atspi::wordsAt(walk, path, 0);
}

// The selection inside the focused control, or the parts of a page that reports none. Each
// generation of parts is asked at once; the first that tells a selection ends the search, and a
// selection it tells as placeholders of parts is followed down to them.
QCoro::Task<AtSpiPageWalk::Walk> AtSpiPageWalk::walkInside(QDBusConnection bus, atspi::Object focused, bool readWords, QDeadlineTimer deadline)
{
    using namespace atspi;
    Walk walk;
    int visited = 0;
    // Counted over the whole page: a long page is long however its parts stand.
    qsizetype characters = 0;
    QList<Object> generation{focused};
    while (!generation.isEmpty()) {
        if (visited + generation.size() > kPartsAtMost) {
            walk.end = Walk::End::Untold;
            co_return walk;
        }
        visited += int(generation.size());
        QList<PartQuestions> asked;
        for (const Object &control : std::as_const(generation)) {
            PartQuestions calls;
            calls.selections = sendTo(bus, control, kText, kGetNSelections, noArguments(), deadline);
            calls.role = sendTo(bus, control, kAccessible, kGetRole, noArguments(), deadline);
            if (control.path == focused.path) {
                // Its selection is asked before what else it holds: a page's list of parts, read
                // whole, costs as much as the page is long, and a selection it tells needs none.
                calls.interfaces = sendTo(bus, control, kAccessible, kGetInterfaces, noArguments(), deadline);
            } else {
                calls.children = sendTo(bus, control, kAccessible, kGetChildren, noArguments(), deadline);
                if (readWords) {
                    calls.state = sendTo(bus, control, kAccessible, kGetState, noArguments(), deadline);
                    calls.text = sendTo(bus, control, kText, kGetText, wholeText(), deadline);
                }
            }
            asked.append(calls);
        }
        QList<Object> next;
        for (qsizetype i = 0; i < generation.size(); ++i) {
            const Object &control = generation.at(i);
            const auto interfaces = co_await answerOf(asked.at(i).interfaces, deadline);
            const auto count = co_await answerOf(asked.at(i).selections, deadline);
            const std::optional<uint> role = roleOf(co_await answerOf(asked.at(i).role, deadline));
            if (deadline.hasExpired()) {
                walk.end = Walk::End::Untold;
                co_return walk;
            }
            if (control.path == focused.path) {
                // Only the control's own word that it offers no text says so: an application that
                // left the bus in the middle of the question told nothing.
                if (!interfaces || (offers(*interfaces, kText) && !count)) {
                    walk.end = Walk::End::Untold;
                    co_return walk;
                }
                walk.offersText = offers(*interfaces, kText);
            }
            Part part;
            part.passwordField = role && *role == kRolePasswordText;
            const bool tellsSelection = count && count->arguments().value(0).toInt() > 0 && !part.passwordField;
            if (control.path == focused.path && !tellsSelection) {
                asked[i].children = sendTo(bus, control, kAccessible, kGetChildren, noArguments(), deadline);
                if (readWords)
                    asked[i].text = sendTo(bus, control, kText, kGetText, wholeText(), deadline);
            }
            const auto children = co_await answerOf(asked.at(i).children, deadline);
            const auto state = co_await answerOf(asked.at(i).state, deadline);
            const auto text = co_await answerOf(asked.at(i).text, deadline);
            if (deadline.hasExpired()) {
                walk.end = Walk::End::Untold;
                co_return walk;
            }
            part.field = state && hasState(*state, kStateEditable) && control.path != focused.path;
            if (part.passwordField)
                walk.passwordFields.append(control.path);
            if (children) {
                for (const Object &child : objectsIn(*children)) {
                    // Parts served by another connection are another application's.
                    if (child.bus == focused.bus)
                        part.children.append(child);
                }
            }
            if (text && !part.passwordField && !part.field) {
                part.text = text->arguments().value(0).toString();
                characters += part.text->size();
            }
            if (tellsSelection && !part.field) {
                const std::optional<AtSpiPartSelection::Range> selected = co_await AtSpiPartSelection::firstOf(bus, control, deadline);
                if (!selected) {
                    walk.end = Walk::End::Untold;
                    co_return walk;
                }
                // A range that holds nothing is a caret, not a selection.
                if (!selected->words.contains(QChar(kEmbeddedObject))) {
                    walk.end = Walk::End::Selection;
                    walk.selected = selected->words;
                    co_return walk;
                }
                Walk followed = co_await AtSpiSelectionFollow::follow(bus, *selected, deadline);
                followed.offersText = walk.offersText;
                followed.passwordFields << walk.passwordFields;
                co_return followed;
            }
            walk.parts.insert(control.path, part);
            next.append(part.children);
        }
        if (characters > kPageCharactersAtMost) {
            walk.end = Walk::End::Untold;
            co_return walk;
        }
        generation = next;
    }
    walk.end = Walk::End::Walked;
    co_return walk;
}

} // namespace vantrel::platform
