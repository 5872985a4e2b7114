#include "platform/AtSpiSelectedText.h"

#include "core/Log.h"
#include "core/SignalWait.h"
#include "platform/AtSpiScreenReaderPresence.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>

namespace vantrel::platform {

namespace {
const QString kAtSpiRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kAtSpiRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kAtSpiAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kAtSpiText = QStringLiteral("org.a11y.atspi.Text");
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

// One call sent, to be answered within what is left of the deadline; none when no time is left.
std::optional<QDBusPendingCall> sendWithin(QDBusConnection bus, QDBusMessage call, QDeadlineTimer deadline)
{
    const qint64 left = deadline.remainingTime();
    if (left <= 0)
        return std::nullopt;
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

// The controls an answer of GetChildren names (a(so)).
QList<AtSpiObject> objectsIn(const QDBusMessage &reply)
{
    QList<AtSpiObject> objects;
    if (reply.signature() != QLatin1String("a(so)"))
        return objects;
    const auto argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        AtSpiObject object;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> object.bus >> path;
        argument.endStructure();
        object.path = path.path();
        objects.append(object);
    }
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
        Selection,   // a part tells its selection: `selected`
        Placeholders,// a selection was told only as placeholders of parts that did not tell theirs
        Walked,      // no part tells a selection
        PastBound,   // the deadline or the bound on controls came first
    };
    End end = End::Walked;
    QString selected;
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

// What is asked of each part, all at once.
struct PartQuestions {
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

// The text of a control's first selection; none when it did not tell.
QCoro::Task<std::optional<QString>> firstSelectionOf(QDBusConnection bus, AtSpiObject control, QDeadlineTimer deadline)
{
    const auto range = co_await askObject(bus, control, kAtSpiText, kGetSelection, firstSelection(), deadline);
    if (!range || range->arguments().size() < 2)
        co_return std::nullopt;
    QVariantList offsets;
    offsets << range->arguments().at(0) << range->arguments().at(1);
    const auto selected = co_await askObject(bus, control, kAtSpiText, kGetText, offsets, deadline);
    if (!selected)
        co_return std::nullopt;
    co_return selected->arguments().value(0).toString();
}

// The selection inside the focused control, or the parts of a page that reports none. Each
// generation of parts is asked at once; the first that tells a selection ends the walk. A
// selection told as placeholders of parts is read where those parts tell theirs, when it stands
// within one part at each step.
QCoro::Task<Walk> walkInside(QDBusConnection bus, AtSpiObject focused, bool readWords, QDeadlineTimer deadline)
{
    Walk walk;
    int visited = 0;
    bool onePartEachStep = true;
    bool placeholders = false;
    QList<AtSpiObject> generation{focused};
    while (!generation.isEmpty()) {
        if (visited + generation.size() > kControlsAtMost) {
            walk.end = Walk::End::PastBound;
            co_return walk;
        }
        visited += int(generation.size());
        QList<PartQuestions> asked;
        for (const AtSpiObject &control : std::as_const(generation)) {
            PartQuestions calls;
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
            const auto count = co_await answerOf(asked.at(i).selections, deadline);
            const auto children = co_await answerOf(asked.at(i).children, deadline);
            const std::optional<uint> role = roleOf(co_await answerOf(asked.at(i).role, deadline));
            const auto state = co_await answerOf(asked.at(i).state, deadline);
            const auto text = co_await answerOf(asked.at(i).text, deadline);
            if (deadline.hasExpired()) {
                walk.end = Walk::End::PastBound;
                co_return walk;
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
            if (count && control.path == focused.path)
                walk.offersText = true;
            // Once a selection ran over several parts, no one part's is all of it: the page's
            // words are read on, and what they hold decides.
            const bool tells = count && count->arguments().value(0).toInt() > 0 && !part.passwordField
                && (!placeholders || onePartEachStep);
            if (tells) {
                const std::optional<QString> selected = co_await firstSelectionOf(bus, control, deadline);
                if (!selected) {
                    walk.end = Walk::End::PastBound;
                    co_return walk;
                }
                const QString &words = *selected;
                if (!words.contains(QChar(kEmbeddedObject))) {
                    // A range that holds nothing is a caret, not a selection. A part inside a
                    // selection told as its placeholder tells what of it is selected; where the
                    // selection ran over several parts, one part's is not all of it.
                    if (!placeholders || !words.isEmpty()) {
                        walk.end = Walk::End::Selection;
                        walk.selected = words;
                        co_return walk;
                    }
                } else {
                    // Parts of their own stand as placeholders here; the parts may tell theirs.
                    placeholders = true;
                    onePartEachStep = onePartEachStep && words == QString(QChar(kEmbeddedObject));
                }
            }
            walk.parts.insert(control.path, part);
            next.append(part.children);
        }
        if (characters > kPageCharactersAtMost) {
            walk.end = Walk::End::PastBound;
            co_return walk;
        }
        generation = next;
    }
    walk.end = placeholders ? Walk::End::Placeholders : Walk::End::Walked;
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
    case Walk::End::PastBound:
        co_return reading(Kind::Untold);
    case Walk::End::Placeholders:
    case Walk::End::Walked:
        break;
    }
    // A control without text of its own (a terminal's or an editor's drawing, a button) does not
    // tell what is selected around it.
    if (!walk.offersText)
        co_return reading(Kind::NoTextOfItsOwn);
    // A text field or an editor tells its own selection.
    if (!page)
        co_return walk.end == Walk::End::Placeholders ? reading(Kind::Untold) : reading(Kind::NothingSelected);
    // A page selected whole, or from one paragraph into the next, is reported by no part of it:
    // such a page puts its caret nowhere. A page whose caret is somewhere has had its selection
    // cleared (a caret move, a click, Escape) or has none yet.
    if (walk.end == Walk::End::Walked) {
        const std::optional<int> caret = co_await caretOf(bus, focused->control, deadline);
        if (!self)
            co_return SelectionReading{};
        if (caret && *caret >= 0)
            co_return reading(Kind::NothingSelected);
    }
    // A page that puts its caret nowhere and reports nothing may also have nothing selected: a
    // new page says the same, while its browser still holds what was selected on the one before.
    // Its own words tell what of it may be selected.
    SelectionReading untold = reading(Kind::PageUntold);
    untold.untoldDocumentFocused = lastFocusGainOf(focused->control.bus, focused->control.path);
    untold.pageText = wordsOf(walk, focused->control.path);
    co_return untold;
}

} // namespace vantrel::platform
