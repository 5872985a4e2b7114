#include "platform/AtSpiSelectedText.h"

#include "core/Log.h"
#include "core/SignalWait.h"
#include "platform/AtSpiScreenReaderPresence.h"
#include "platform/ListMarker.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

namespace vantrel::platform {

namespace {
const QString kAtSpiRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kAtSpiRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kAtSpiAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kAtSpiText = QStringLiteral("org.a11y.atspi.Text");
const QString kAtSpiHypertext = QStringLiteral("org.a11y.atspi.Hypertext");
const QString kAtSpiHyperlink = QStringLiteral("org.a11y.atspi.Hyperlink");
const QString kGetInterfaces = QStringLiteral("GetInterfaces");
const QString kGetChildAtIndex = QStringLiteral("GetChildAtIndex");
const QString kGetLinkIndex = QStringLiteral("GetLinkIndex");
const QString kGetLink = QStringLiteral("GetLink");
const QString kGetObject = QStringLiteral("GetObject");
const QString kGetChildren = QStringLiteral("GetChildren");
const QString kGetState = QStringLiteral("GetState");
const QString kGetRole = QStringLiteral("GetRole");
const QString kGetNSelections = QStringLiteral("GetNSelections");
const QString kGetSelection = QStringLiteral("GetSelection");
const QString kGetText = QStringLiteral("GetText");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kCaretOffset = QStringLiteral("CaretOffset");
const QString kEventObject = QStringLiteral("org.a11y.atspi.Event.Object");
const QString kStateChanged = QStringLiteral("StateChanged");
const QString kBusDaemon = QStringLiteral("org.freedesktop.DBus");
const QString kBusDaemonPath = QStringLiteral("/org/freedesktop/DBus");
const QString kProcessOfConnection = QStringLiteral("GetConnectionUnixProcessID");
// Bits of a control's state set.
constexpr int kStateActive = 1;
constexpr int kStateEditable = 7;
constexpr int kStateFocused = 12;
constexpr int kStateShowing = 25;
// Roles, as the bus numbers them.
constexpr uint kRolePasswordText = 40;
constexpr uint kRoleDocumentFrame = 82;
constexpr uint kRoleDocumentSpreadsheet = 92;
constexpr uint kRoleDocumentPresentation = 93;
constexpr uint kRoleDocumentText = 94;
constexpr uint kRoleDocumentWeb = 95;
constexpr uint kRoleDocumentEmail = 96;
// A browser's page can hold thousands of controls: past this many the search gives up, and
// nothing is taken.
constexpr int kControlsAtMost = 400;
// A page's words are read up to this many characters; a page longer than that tells nothing.
constexpr qsizetype kPageCharactersAtMost = 1 << 20;
// The applications on the bus, and the windows of each, looked at for the active one.
constexpr int kApplicationsAsked = 64;
constexpr int kWindowsAsked = 32;
// Where the text holds a part of its own (a link, an image), it stands as this character.
constexpr char16_t kEmbeddedObject = 0xFFFC;
// A role asked of a control that just gained the focus.
constexpr int kRoleAnswerMs = 2000;
// While no control has the focus (the shortcut's keys hold the keyboard), it is looked for again
// this often.
constexpr std::chrono::milliseconds kFocusLookPause{50};

struct AtSpiObject {
    QString bus;
    QString path;
};

// Every question sent on the bus, for the log of what a reading cost. Readings take turns.
quint64 questionsSent = 0;

// One call sent, to be answered within what is left of the deadline; none when no time is left.
std::optional<QDBusPendingCall> sendWithin(QDBusConnection bus, QDBusMessage call, QDeadlineTimer deadline)
{
    const qint64 left = deadline.remainingTime();
    if (left <= 0)
        return std::nullopt;
    ++questionsSent;
    // Nothing is started for our question: an application that left is no application.
    call.setAutoStartService(false);
    return bus.asyncCall(call, int(left));
}

// The answer to a call sent; none when it failed or came too late.
QCoro::Task<std::optional<QDBusMessage>> answerOf(std::optional<QDBusPendingCall> call, QDeadlineTimer deadline)
{
    if (!call)
        co_return std::nullopt;
    QDBusPendingCallWatcher answer(*call);
    if (!answer.isFinished())
        co_await waitForSignal(&answer, &QDBusPendingCallWatcher::finished,
                               std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime()) + 100));
    if (!answer.isFinished() || answer.reply().type() != QDBusMessage::ReplyMessage)
        co_return std::nullopt;
    co_return answer.reply();
}

// One call, within what is left of the deadline; none when it failed or came too late.
QCoro::Task<std::optional<QDBusMessage>> askWithin(QDBusConnection bus, QDBusMessage call, QDeadlineTimer deadline)
{
    // A named argument: g++ 12 destroys a temporary passed to a coroutine inside co_await twice.
    const std::optional<QDBusPendingCall> sent = sendWithin(bus, std::move(call), deadline);
    co_return co_await answerOf(sent, deadline);
}

std::optional<QDBusPendingCall> sendTo(QDBusConnection bus, const AtSpiObject &object, const QString &interface,
                                       const QString &method, const QVariantList &arguments, QDeadlineTimer deadline)
{
    QDBusMessage call = QDBusMessage::createMethodCall(object.bus, object.path, interface, method);
    call.setArguments(arguments);
    return sendWithin(bus, std::move(call), deadline);
}

QCoro::Task<std::optional<QDBusMessage>> askObject(QDBusConnection bus, const AtSpiObject &object,
                                                   const QString &interface, const QString &method,
                                                   const QVariantList &arguments, QDeadlineTimer deadline)
{
    QDBusMessage call = QDBusMessage::createMethodCall(object.bus, object.path, interface, method);
    call.setArguments(arguments);
    co_return co_await askWithin(bus, call, deadline);
}

// A control as the bus names one: (bus name, object path).
AtSpiObject objectFrom(const QDBusArgument &argument)
{
    AtSpiObject object;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> object.bus >> path;
    argument.endStructure();
    object.path = path.path();
    return object;
}

// The controls an answer of GetChildren names (a(so)).
QList<AtSpiObject> objectsIn(const QDBusMessage &reply)
{
    QList<AtSpiObject> objects;
    if (reply.signature() != QLatin1String("a(so)"))
        return objects;
    const auto argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd())
        objects.append(objectFrom(argument));
    argument.endArray();
    return objects;
}

bool hasState(const QDBusMessage &reply, int state)
{
    if (reply.signature() != QLatin1String("au"))
        return false;
    const auto words = qdbus_cast<QList<uint>>(reply.arguments().constFirst());
    const auto word = qsizetype(state / 32);
    return word < words.size() && (words.at(word) >> (state % 32) & 1u);
}

std::optional<uint> roleOf(const std::optional<QDBusMessage> &reply)
{
    if (!reply || reply->signature() != QLatin1String("u"))
        return std::nullopt;
    return reply->arguments().constFirst().toUInt();
}

// A document read for its own sake (a page, a letter): its selection may run from one part to
// another, and then neither it nor any part reports it. An editor's text is no such document.
bool isDocument(uint role)
{
    switch (role) {
    case kRoleDocumentFrame:
    case kRoleDocumentSpreadsheet:
    case kRoleDocumentPresentation:
    case kRoleDocumentText:
    case kRoleDocumentWeb:
    case kRoleDocumentEmail:
        return true;
    default:
        return false;
    }
}

using Kind = SelectionReading::Kind;

struct FocusedControl {
    AtSpiObject control;
    bool editable = false;
};

// The control with the focus among what the application shows, its active windows first; none
// when no control has it, or the deadline or the bound on controls came first.
QCoro::Task<std::optional<FocusedControl>> searchFocus(QDBusConnection bus, AtSpiObject application,
                                                       QDeadlineTimer deadline)
{
    // Its windows, the active one first: the focus is there, and an inactive window full of
    // controls must not spend the search before it. Parts served by another connection are
    // another application's, and are left alone.
    int visited = 0;
    QList<AtSpiObject> pending;
    const auto windows = co_await askObject(bus, application, kAtSpiAccessible, kGetChildren, QVariantList(), deadline);
    if (!windows)
        co_return std::nullopt;
    QList<AtSpiObject> shown;
    QList<AtSpiObject> active;
    for (const AtSpiObject &window : objectsIn(*windows)) {
        if (window.bus != application.bus || visited >= kControlsAtMost)
            continue;
        ++visited;
        const auto state = co_await askObject(bus, window, kAtSpiAccessible, kGetState, QVariantList(), deadline);
        if (!state) {
            if (deadline.hasExpired())
                co_return std::nullopt;
            continue;
        }
        if (hasState(*state, kStateActive))
            active.append(window);
        else if (hasState(*state, kStateShowing))
            shown.append(window);
    }
    // Taken from the end: the active windows come first, each window's controls in drawn order.
    for (auto window = shown.crbegin(); window != shown.crend(); ++window)
        pending.append(*window);
    for (auto window = active.crbegin(); window != active.crend(); ++window)
        pending.append(*window);

    while (!pending.isEmpty() && visited < kControlsAtMost) {
        const AtSpiObject control = pending.takeLast();
        ++visited;
        const auto state = co_await askObject(bus, control, kAtSpiAccessible, kGetState, QVariantList(), deadline);
        if (!state) {
            if (deadline.hasExpired())
                co_return std::nullopt;
            continue;
        }
        if (hasState(*state, kStateFocused))
            co_return FocusedControl{control, hasState(*state, kStateEditable)};
        if (!hasState(*state, kStateShowing))
            continue;
        const auto children = co_await askObject(bus, control, kAtSpiAccessible, kGetChildren, QVariantList(), deadline);
        if (!children)
            continue;
        const QList<AtSpiObject> inside = objectsIn(*children);
        for (auto child = inside.crbegin(); child != inside.crend(); ++child) {
            if (child->bus == application.bus)
                pending.append(*child);
        }
    }
    co_return std::nullopt;
}

// Where the control's caret is, as its Text tells it; none when it does not tell.
QCoro::Task<std::optional<int>> caretOf(QDBusConnection bus, AtSpiObject control, QDeadlineTimer deadline)
{
    QVariantList property;
    property << kAtSpiText << kCaretOffset;
    const auto answer = co_await askObject(bus, control, kProperties, QStringLiteral("Get"), property, deadline);
    if (!answer || answer->arguments().isEmpty())
        co_return std::nullopt;
    const QVariant value = answer->arguments().constFirst().value<QDBusVariant>().variant();
    bool ok = false;
    const int offset = value.toInt(&ok);
    if (!ok)
        co_return std::nullopt;
    co_return offset;
}

QCoro::Task<> pause(std::chrono::milliseconds length)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(length);
    co_await waitForSignal(&timer, &QTimer::timeout, length + std::chrono::milliseconds(100));
}

// The control that had the focus before the shortcut's keys took the keyboard: the one the
// application told last, when it still has the focus; else the one that has it (an application
// may move the focus without telling, as a browser does from its address bar to the page it
// opens); else, while the keys hold the keyboard and the toolkit has taken the focus off its
// control, the one told last, while it is still shown; else the one that has the focus once the
// keys are let go.
QCoro::Task<std::optional<FocusedControl>> controlThatHadTheFocus(QDBusConnection bus, AtSpiObject application,
                                                                  std::optional<QString> toldLast,
                                                                  QDeadlineTimer deadline)
{
    std::optional<FocusedControl> focused;
    std::optional<FocusedControl> told;
    if (toldLast) {
        const AtSpiObject control{application.bus, *toldLast};
        const auto state = co_await askObject(bus, control, kAtSpiAccessible, kGetState, QVariantList(), deadline);
        if (state && hasState(*state, kStateShowing)) {
            told = FocusedControl{control, hasState(*state, kStateEditable)};
            if (hasState(*state, kStateFocused))
                focused = told;
        }
    }
    while (!focused) {
        focused = co_await searchFocus(bus, application, deadline);
        if (!focused && told)
            focused = told;
        if (focused || deadline.remainingTime() <= kFocusLookPause.count() * 2)
            break;
        co_await pause(kFocusLookPause);
    }
    co_return focused;
}

struct Applications {
    std::optional<AtSpiObject> front;
    QStringList onTheBus; // every application's connection, as the registry lists them; empty when not told
};

// The application in front: the one whose connection the window's process holds, as the bus
// tells; else, where asked, the one application whose window the bus calls active. Two that call
// a window active (one of them has not told that it lost the focus yet) name none.
QCoro::Task<Applications> applicationInFront(QDBusConnection bus, AccessibleSelection::Front front, QDeadlineTimer deadline)
{
    Applications found;
    const AtSpiObject registry{kAtSpiRegistry, kAtSpiRoot};
    const auto listed = co_await askObject(bus, registry, kAtSpiAccessible, kGetChildren, QVariantList(), deadline);
    if (!listed)
        co_return found;
    QList<AtSpiObject> applications = objectsIn(*listed);
    for (const AtSpiObject &application : std::as_const(applications))
        found.onTheBus.append(application.bus);
    if (applications.size() > kApplicationsAsked)
        applications.resize(kApplicationsAsked);
    if (front.process) {
        QList<std::optional<QDBusPendingCall>> processes;
        for (const AtSpiObject &candidate : std::as_const(applications)) {
            QDBusMessage ask = QDBusMessage::createMethodCall(kBusDaemon, kBusDaemonPath, kBusDaemon, kProcessOfConnection);
            ask << candidate.bus;
            processes.append(sendWithin(bus, ask, deadline));
        }
        for (qsizetype i = 0; i < applications.size(); ++i) {
            const auto process = co_await answerOf(processes.at(i), deadline);
            if (process && process->arguments().value(0).toLongLong() == *front.process) {
                found.front = applications.at(i);
                co_return found;
            }
        }
    }
    if (!front.byActiveWindow)
        co_return found;
    QList<std::optional<QDBusPendingCall>> windowLists;
    for (const AtSpiObject &candidate : std::as_const(applications))
        windowLists.append(sendTo(bus, candidate, kAtSpiAccessible, kGetChildren, QVariantList(), deadline));
    QList<std::pair<AtSpiObject, std::optional<QDBusPendingCall>>> windowStates;
    for (qsizetype i = 0; i < applications.size(); ++i) {
        const auto windows = co_await answerOf(windowLists.at(i), deadline);
        if (!windows)
            continue;
        int asked = 0;
        for (const AtSpiObject &window : objectsIn(*windows)) {
            if (window.bus != applications.at(i).bus || ++asked > kWindowsAsked)
                continue;
            windowStates.append({applications.at(i), sendTo(bus, window, kAtSpiAccessible, kGetState, QVariantList(), deadline)});
        }
    }
    std::optional<AtSpiObject> active;
    for (const auto &[application, call] : std::as_const(windowStates)) {
        const auto state = co_await answerOf(call, deadline);
        if (!state || !hasState(*state, kStateActive) || (active && active->bus == application.bus))
            continue;
        if (active)
            co_return found;
        active = application;
    }
    if (!deadline.hasExpired())
        found.front = active;
    co_return found;
}

// A control met inside the focused one, with what it says of itself.
struct Part {
    QList<AtSpiObject> children;
    std::optional<QString> text; // none: it offers no text, or its text is not read
    bool passwordField = false;
    bool field = false; // it holds what the user types
};

// What the walk inside the focused control found.
struct Walk {
    enum class End {
        Selection,   // one part holds the selection: `selected`
        AcrossParts, // it runs over several parts: its first words in `selected`, its last in `lastWords`
        Walked,      // no part tells a selection
        Untold,      // the deadline or the bound on the search came first, or an answer was missing
    };
    End end = End::Walked;
    QString selected;
    QString lastWords;
    bool offersText = false; // the focused control itself offers text
    QHash<QString, Part> parts; // by path, where the page's words are read
    QStringList passwordFields; // met on the way
};

QVariantList wholeText()
{
    QVariantList offsets;
    offsets << 0 << -1;
    return offsets;
}

QVariantList firstSelection()
{
    QVariantList first;
    first << 0;
    return first;
}

QVariantList oneNumber(int number)
{
    QVariantList arguments;
    arguments << number;
    return arguments;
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
QString wordsOf(const Walk &walk, const QString &path, int depth = 0)
{
    const auto part = walk.parts.constFind(path);
    if (part == walk.parts.cend() || part->field || part->passwordField || depth > kControlsAtMost)
        return QString();
    QString words;
    qsizetype child = 0;
    if (part->text) {
        for (const QChar c : *part->text) {
            if (c == QChar(kEmbeddedObject)) {
                if (child < part->children.size())
                    words += wordsOf(walk, part->children.at(child++).path, depth + 1);
            } else {
                words += c;
            }
        }
    }
    // A part with text of its own holds its parts' words where their placeholders stand; the
    // parts left over repeat its text (a browser's text leaves). One without text is its parts.
    if (!part->text) {
        for (; child < part->children.size(); ++child)
            words += QLatin1Char('\n') + wordsOf(walk, part->children.at(child).path, depth + 1);
    }
    return words;
}

// Where a part's selection runs, in its text's offsets, and the text there.
struct SelectedRange {
    AtSpiObject part;
    int from = 0;
    int to = 0;
    QString words;
};

// A part's first selection; none when it did not tell.
QCoro::Task<std::optional<SelectedRange>> firstSelectionOf(QDBusConnection bus, AtSpiObject part, QDeadlineTimer deadline)
{
    const auto range = co_await askObject(bus, part, kAtSpiText, kGetSelection, firstSelection(), deadline);
    if (!range || range->signature() != QLatin1String("ii"))
        co_return std::nullopt;
    SelectedRange selected{part, range->arguments().at(0).toInt(), range->arguments().at(1).toInt(), QString()};
    if (selected.to <= selected.from)
        co_return selected;
    QVariantList offsets;
    offsets << selected.from << selected.to;
    const auto words = co_await askObject(bus, part, kAtSpiText, kGetText, offsets, deadline);
    if (!words || words->signature() != QLatin1String("s"))
        co_return std::nullopt;
    selected.words = words->arguments().constFirst().toString();
    co_return selected;
}

// The control an answer names by itself ((so)); none when it names none.
std::optional<AtSpiObject> objectIn(const std::optional<QDBusMessage> &reply)
{
    if (!reply || reply->signature() != QLatin1String("(so)"))
        return std::nullopt;
    const AtSpiObject object = objectFrom(reply->arguments().constFirst().value<QDBusArgument>());
    if (object.bus.isEmpty() || object.path.isEmpty() || object.path == QLatin1String("/org/a11y/atspi/null"))
        return std::nullopt;
    return object;
}

// The part whose placeholder stands at that offset of a part's text: the one its hypertext links
// there (a browser's text leaves are children that stand in no placeholder); where it offers no
// hypertext, its child of the same rank among the placeholders. None when neither told.
QCoro::Task<std::optional<AtSpiObject>> partAt(QDBusConnection bus, AtSpiObject holder, int offset, QDeadlineTimer deadline)
{
    const auto index = co_await askObject(bus, holder, kAtSpiHypertext, kGetLinkIndex, oneNumber(offset), deadline);
    if (index && index->signature() == QLatin1String("i")) {
        const int link = index->arguments().constFirst().toInt();
        if (link < 0)
            co_return std::nullopt;
        const auto linked = co_await askObject(bus, holder, kAtSpiHypertext, kGetLink, oneNumber(link), deadline);
        const std::optional<AtSpiObject> hyperlink = objectIn(linked);
        if (!hyperlink)
            co_return std::nullopt;
        co_return objectIn(co_await askObject(bus, *hyperlink, kAtSpiHyperlink, kGetObject, oneNumber(0), deadline));
    }
    QVariantList before;
    before << 0 << offset;
    const auto text = co_await askObject(bus, holder, kAtSpiText, kGetText, before, deadline);
    if (!text || text->signature() != QLatin1String("s"))
        co_return std::nullopt;
    const auto rank = int(text->arguments().constFirst().toString().count(QChar(kEmbeddedObject)));
    co_return objectIn(co_await askObject(bus, holder, kAtSpiAccessible, kGetChildAtIndex, oneNumber(rank), deadline));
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
    SelectedRange range;
};

// The selection of the part whose placeholder stands at that offset of `holder`'s text. Its role,
// state and selection are asked at once; a field's content is never read (the user typed it, a
// password maybe), nor a part another application serves.
QCoro::Task<Followed> followInto(QDBusConnection bus, AtSpiObject holder, int offset, QDeadlineTimer deadline)
{
    const std::optional<AtSpiObject> part = co_await partAt(bus, holder, offset, deadline);
    if (!part || part->bus != holder.bus)
        co_return Followed{};
    const auto roleCall = sendTo(bus, *part, kAtSpiAccessible, kGetRole, QVariantList(), deadline);
    const auto stateCall = sendTo(bus, *part, kAtSpiAccessible, kGetState, QVariantList(), deadline);
    // Named: g++ 12 destroys a temporary passed to a coroutine inside co_await twice.
    const AtSpiObject asked = *part;
    const std::optional<SelectedRange> range = co_await firstSelectionOf(bus, asked, deadline);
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
QCoro::Task<std::optional<QString>> wordsAtEnd(QDBusConnection bus, SelectedRange at, End end, QDeadlineTimer deadline,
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

// A selection told as placeholders of parts, followed down to where the page puts it: through
// the one part it stands for at each step, to the text that holds it; where it runs over several
// parts, to the words at its two ends. What is asked is the selection's depth, whatever the
// page's size.
QCoro::Task<Walk> followSelection(QDBusConnection bus, SelectedRange at, QDeadlineTimer deadline)
{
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

// Whether the interfaces a control offers (as) include the one named.
bool offers(const QDBusMessage &reply, const QString &interface)
{
    return reply.signature() == QLatin1String("as") && reply.arguments().constFirst().toStringList().contains(interface);
}

// The selection inside the focused control, or the parts of a page that reports none. Each
// generation of parts is asked at once; the first that tells a selection ends the search, and a
// selection it tells as placeholders of parts is followed down to them.
QCoro::Task<Walk> walkInside(QDBusConnection bus, AtSpiObject focused, bool readWords, QDeadlineTimer deadline)
{
    Walk walk;
    int visited = 0;
    QList<AtSpiObject> generation{focused};
    while (!generation.isEmpty()) {
        if (visited + generation.size() > kControlsAtMost) {
            walk.end = Walk::End::Untold;
            co_return walk;
        }
        visited += int(generation.size());
        QList<PartQuestions> asked;
        for (const AtSpiObject &control : std::as_const(generation)) {
            PartQuestions calls;
            if (control.path == focused.path)
                calls.interfaces = sendTo(bus, control, kAtSpiAccessible, kGetInterfaces, QVariantList(), deadline);
            calls.selections = sendTo(bus, control, kAtSpiText, kGetNSelections, QVariantList(), deadline);
            calls.children = sendTo(bus, control, kAtSpiAccessible, kGetChildren, QVariantList(), deadline);
            calls.role = sendTo(bus, control, kAtSpiAccessible, kGetRole, QVariantList(), deadline);
            if (readWords) {
                calls.state = sendTo(bus, control, kAtSpiAccessible, kGetState, QVariantList(), deadline);
                calls.text = sendTo(bus, control, kAtSpiText, kGetText, wholeText(), deadline);
            }
            asked.append(calls);
        }
        QList<AtSpiObject> next;
        qsizetype characters = 0;
        for (qsizetype i = 0; i < generation.size(); ++i) {
            const AtSpiObject &control = generation.at(i);
            const auto interfaces = co_await answerOf(asked.at(i).interfaces, deadline);
            const auto count = co_await answerOf(asked.at(i).selections, deadline);
            const auto children = co_await answerOf(asked.at(i).children, deadline);
            const std::optional<uint> role = roleOf(co_await answerOf(asked.at(i).role, deadline));
            const auto state = co_await answerOf(asked.at(i).state, deadline);
            const auto text = co_await answerOf(asked.at(i).text, deadline);
            if (deadline.hasExpired()) {
                walk.end = Walk::End::Untold;
                co_return walk;
            }
            if (control.path == focused.path) {
                // Only the control's own word that it offers no text says so: an application that
                // left the bus in the middle of the question told nothing.
                if (!interfaces || (offers(*interfaces, kAtSpiText) && !count)) {
                    walk.end = Walk::End::Untold;
                    co_return walk;
                }
                walk.offersText = offers(*interfaces, kAtSpiText);
            }
            Part part;
            part.passwordField = role && *role == kRolePasswordText;
            part.field = state && hasState(*state, kStateEditable) && control.path != focused.path;
            if (part.passwordField)
                walk.passwordFields.append(control.path);
            if (children) {
                for (const AtSpiObject &child : objectsIn(*children)) {
                    // Parts served by another connection are another application's.
                    if (child.bus == focused.bus)
                        part.children.append(child);
                }
            }
            if (text && !part.passwordField && !part.field) {
                part.text = text->arguments().value(0).toString();
                characters += part.text->size();
            }
            if (count && count->arguments().value(0).toInt() > 0 && !part.passwordField && !part.field) {
                const std::optional<SelectedRange> selected = co_await firstSelectionOf(bus, control, deadline);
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
                Walk followed = co_await followSelection(bus, *selected, deadline);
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
} // namespace

AtSpiSelectedText::AtSpiSelectedText(AtSpiScreenReaderPresence *bus, QObject *parent)
    : AccessibleSelection(parent)
    , m_bus(bus)
{
    if (m_bus) {
        connect(m_bus, &AtSpiScreenReaderPresence::busJoined, this, &AtSpiSelectedText::followFocus);
        followFocus();
    }
}

void AtSpiSelectedText::followFocus()
{
    // Each join is a new connection, under the same name as the one before it.
    const QString connection = m_bus ? m_bus->busConnectionName() : QString();
    if (connection.isEmpty())
        return;
    // What was told on an earlier connection is of applications that may have gone.
    m_memory.clear();
    ++m_joins;
    m_asking = false;
    m_askAt = kApplicationsBeforeAsking;
    m_following.clear();
    m_followedSince.reset();
    // Every application tells the focus while a reader listens for it; nothing is asked of them.
    // Matched by interface and member alone: a match on a sender's name would cost a blocking
    // round trip for its owner.
    QDBusConnection bus(connection);
    bus.disconnect(QString(), QString(), kEventObject, kStateChanged, this, SLOT(onStateChanged(QDBusMessage)));
    if (bus.connect(QString(), QString(), kEventObject, kStateChanged, this, SLOT(onStateChanged(QDBusMessage)))) {
        m_following = connection;
        m_followedSince = std::chrono::steady_clock::now();
    }
}

void AtSpiSelectedText::forgetDeparted(const QStringList &onTheBus)
{
    // Watching the bus for every connection that leaves costs each key press a reader hears a
    // round trip on a busy bus: the registry's list, asked at every reading anyway, tells it.
    m_memory.forgetAllBut(onTheBus);
}

void AtSpiSelectedText::askWhoIsOnTheBus()
{
    constexpr int kNamesAnswerMs = 2000;
    if (m_asking || m_following.isEmpty())
        return;
    m_asking = true;
    // An application heard of after the question was sent may be missing from the answer.
    const quint64 heardBy = m_memory.mark();
    const quint64 join = m_joins;
    QDBusMessage ask = QDBusMessage::createMethodCall(kBusDaemon, kBusDaemonPath, kBusDaemon, QStringLiteral("ListNames"));
    auto *answer = new QDBusPendingCallWatcher(QDBusConnection(m_following).asyncCall(ask, kNamesAnswerMs), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, heardBy, join](QDBusPendingCallWatcher *watcher) {
        watcher->deleteLater();
        if (join != m_joins)
            return;
        m_asking = false;
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("as"))
            m_memory.forgetAllBut(reply.arguments().constFirst().toStringList(), heardBy);
        // Asked again once twice as many are remembered: however many stay on the bus, and
        // whether it answered or not, it is asked no more often than new applications come.
        m_askAt = std::max(kApplicationsBeforeAsking, 2 * m_memory.applications());
    });
}

void AtSpiSelectedText::rememberPasswordField(const QString &bus, const QString &path)
{
    m_memory.rememberPasswordField(bus, path);
}

bool AtSpiSelectedText::wasPasswordField(const QString &bus, const QString &path) const
{
    return m_memory.wasPasswordField(bus, path);
}

void AtSpiSelectedText::onStateChanged(const QDBusMessage &event)
{
    const QVariantList arguments = event.arguments();
    if (arguments.size() < 2 || arguments.at(0).toString() != QLatin1String("focused") || arguments.at(1).toInt() != 1
        || event.service().isEmpty())
        return;
    const QString bus = event.service();
    const quint64 gain = m_memory.gained(bus, event.path(), std::chrono::steady_clock::now());
    if (m_memory.applications() >= m_askAt)
        askWhoIsOnTheBus();
    // Its role tells a password field; asked now, while the control is there. Until it is told,
    // the control counts as one.
    QDBusMessage ask = QDBusMessage::createMethodCall(bus, event.path(), kAtSpiAccessible, kGetRole);
    ask.setAutoStartService(false);
    auto *answer = new QDBusPendingCallWatcher(QDBusConnection(m_following).asyncCall(ask, kRoleAnswerMs), this);
    const quint64 join = m_joins;
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, bus, path = event.path(), gain, join](QDBusPendingCallWatcher *watcher) {
        watcher->deleteLater();
        if (join != m_joins)
            return;
        // Unanswered, it stays one.
        const std::optional<uint> role = roleOf(watcher->reply());
        if (role && *role == kRolePasswordText)
            m_memory.rememberPasswordField(bus, path);
        m_memory.roleTold(bus, gain, !role || *role == kRolePasswordText);
    });
}

std::optional<AtSpiSelectedText::FocusGain> AtSpiSelectedText::lastFocusOf(const QString &bus) const
{
    return m_memory.lastGain(bus);
}

std::optional<SelectionReading::Moment> AtSpiSelectedText::lastFocusGainOf(const QString &bus, const QString &path) const
{
    const std::optional<FocusGain> last = m_memory.lastGain(bus);
    if (!last || last->path != path)
        return std::nullopt;
    return last->at;
}

QList<SelectionReading::Span> AtSpiSelectedText::passwordFocusOf(const QString &bus) const
{
    return m_memory.passwordFocus(bus);
}

QCoro::Task<SelectionReading> AtSpiSelectedText::selectedText(Front front, std::chrono::milliseconds deadlineIn)
{
    QPointer<AtSpiSelectedText> self(this);
    const QDeadlineTimer deadline(deadlineIn);
    const QString connection = m_bus ? m_bus->busConnectionName() : QString();
    if (connection.isEmpty())
        co_return SelectionReading{};
    QElapsedTimer took;
    took.start();
    const quint64 sentBefore = questionsSent;
    const auto logged = qScopeGuard([&] {
        qCDebug(Log::platform) << "AtSpiSelectedText: read in" << took.elapsed() << "ms with" << (questionsSent - sentBefore)
                               << "questions";
    });
    const QDBusConnection bus(connection);

    const Applications applications = co_await applicationInFront(bus, front, deadline);
    if (!self)
        co_return SelectionReading{};
    if (!applications.onTheBus.isEmpty())
        forgetDeparted(applications.onTheBus);
    const std::optional<AtSpiObject> &application = applications.front;
    if (!application)
        co_return SelectionReading{deadline.hasExpired() ? Kind::Untold : Kind::NotOnBus};
    // Whatever this reading finds, the password fields that had the focus go with it.
    const auto reading = [self, bus = application->bus](Kind kind, QString text = {}) {
        SelectionReading read{kind, std::move(text), self ? self->passwordFocusOf(bus) : QList<SelectionReading::Span>()};
        if (self)
            read.followedSince = self->m_followedSince;
        return read;
    };

    const std::optional<FocusGain> last = lastFocusOf(application->bus);
    const std::optional<QString> toldLast = last ? std::optional(last->path) : std::nullopt;
    const std::optional<FocusedControl> focused = co_await controlThatHadTheFocus(bus, *application, toldLast, deadline);
    if (!focused || !self)
        co_return reading(Kind::Untold);
    const std::optional<uint> role =
        roleOf(co_await askObject(bus, focused->control, kAtSpiAccessible, kGetRole, QVariantList(), deadline));
    if (!role || !self)
        co_return reading(Kind::Untold);
    // A password field may tell its mask as text, or worse; either way it is not the user's
    // selection to send. One that a "show password" switch made a plain field still holds it.
    if (*role == kRolePasswordText)
        rememberPasswordField(application->bus, focused->control.path);
    if (wasPasswordField(application->bus, focused->control.path))
        co_return reading(Kind::Withheld);

    // Its selection, or one inside it: a page's selection sits in the paragraph, not the document.
    const bool page = isDocument(*role) && !focused->editable;
    const Walk walk = co_await walkInside(bus, focused->control, page, deadline);
    if (!self)
        co_return SelectionReading{};
    for (const QString &field : walk.passwordFields)
        rememberPasswordField(application->bus, field);
    switch (walk.end) {
    case Walk::End::Selection:
        // A range that holds nothing is a caret, not a selection.
        co_return walk.selected.isEmpty() ? reading(Kind::NothingSelected) : reading(Kind::Selected, walk.selected);
    case Walk::End::AcrossParts: {
        SelectionReading across = reading(Kind::AcrossParts, walk.selected);
        across.lastWords = walk.lastWords;
        co_return across;
    }
    case Walk::End::Untold:
        co_return reading(Kind::Untold);
    case Walk::End::Walked:
        break;
    }
    // A control without text of its own (a terminal's or an editor's drawing, a button) does not
    // tell what is selected around it.
    if (!walk.offersText)
        co_return reading(Kind::NoTextOfItsOwn);
    // A text field or an editor tells its own selection.
    if (!page)
        co_return reading(Kind::NothingSelected);
    // A page selected whole, or from one paragraph into the next, is reported by no part of it:
    // such a page puts its caret nowhere. A page whose caret is somewhere has had its selection
    // cleared (a caret move, a click, Escape) or has none yet.
    const std::optional<int> caret = co_await caretOf(bus, focused->control, deadline);
    if (!self)
        co_return SelectionReading{};
    if (!caret)
        co_return reading(Kind::Untold);
    if (*caret >= 0)
        co_return reading(Kind::NothingSelected);
    // A page that puts its caret nowhere and reports nothing may also have nothing selected: a
    // new page says the same, while its browser still holds what was selected on the one before.
    // Its own words tell what of it may be selected.
    SelectionReading untold = reading(Kind::PageUntold);
    untold.untoldDocumentFocused = lastFocusGainOf(focused->control.bus, focused->control.path);
    untold.pageText = wordsOf(walk, focused->control.path);
    co_return untold;
}

} // namespace vantrel::platform
