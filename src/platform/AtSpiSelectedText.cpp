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
// A browser's page can hold thousands of controls: past this many the search gives up, and the
// selection that follows the mouse is read instead.
constexpr int kControlsAtMost = 400;
// Where the text holds a part of its own (a link, an image), it stands as this character.
constexpr char16_t kEmbeddedObject = 0xFFFC;
// The focus gains remembered, across every application.
constexpr qsizetype kFocusGainsKept = 64;
// A role asked of a control that just gained the focus.
constexpr int kRoleAnswerMs = 2000;
// While no control has the focus (the shortcut's keys hold the keyboard), it is looked for again
// this often.
constexpr std::chrono::milliseconds kFocusLookPause{50};

struct AtSpiObject {
    QString bus;
    QString path;
};

// One call, within what is left of the deadline; none when it failed or came too late.
QCoro::Task<std::optional<QDBusMessage>> askWithin(QDBusConnection bus, QDBusMessage call, QDeadlineTimer deadline)
{
    const qint64 left = deadline.remainingTime();
    if (left <= 0)
        co_return std::nullopt;
    // Nothing is started for our question: an application that left is no application.
    call.setAutoStartService(false);
    QDBusPendingCallWatcher answer(bus.asyncCall(call, int(left)));
    if (!answer.isFinished())
        co_await waitForSignal(&answer, &QDBusPendingCallWatcher::finished, std::chrono::milliseconds(left + 100));
    if (!answer.isFinished() || answer.reply().type() != QDBusMessage::ReplyMessage)
        co_return std::nullopt;
    co_return answer.reply();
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
    m_focus.clear();
    m_following.clear();
    // Every application tells the focus while a reader listens for it; nothing is asked of them.
    // Matched by interface and member alone: a match on a sender's name would cost a blocking
    // round trip for its owner.
    QDBusConnection bus(connection);
    bus.disconnect(QString(), QString(), kEventObject, kStateChanged, this, SLOT(onStateChanged(QDBusMessage)));
    if (bus.connect(QString(), QString(), kEventObject, kStateChanged, this, SLOT(onStateChanged(QDBusMessage))))
        m_following = connection;
}

void AtSpiSelectedText::onStateChanged(const QDBusMessage &event)
{
    const QVariantList arguments = event.arguments();
    if (arguments.size() < 2 || arguments.at(0).toString() != QLatin1String("focused") || arguments.at(1).toInt() != 1
        || event.service().isEmpty())
        return;
    FocusGain gain{std::chrono::steady_clock::now(), event.service(), event.path(), std::nullopt, ++m_serial};
    m_focus.append(gain);
    if (m_focus.size() > kFocusGainsKept)
        m_focus.removeFirst();
    // Its role tells a password field; asked now, while the control is there.
    const QString connection = m_following;
    QDBusMessage ask = QDBusMessage::createMethodCall(gain.bus, gain.path, kAtSpiAccessible, kGetRole);
    ask.setAutoStartService(false);
    auto *answer = new QDBusPendingCallWatcher(QDBusConnection(connection).asyncCall(ask, kRoleAnswerMs), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, serial = gain.serial](QDBusPendingCallWatcher *watcher) {
        watcher->deleteLater();
        const std::optional<uint> role = roleOf(watcher->reply());
        if (!role)
            return;
        for (FocusGain &known : m_focus) {
            if (known.serial == serial)
                known.role = role;
        }
    });
}

std::optional<AtSpiSelectedText::FocusGain> AtSpiSelectedText::lastFocusOf(const QString &bus) const
{
    for (auto gain = m_focus.crbegin(); gain != m_focus.crend(); ++gain) {
        if (gain->bus == bus)
            return *gain;
    }
    return std::nullopt;
}

std::optional<SelectionReading::Moment> AtSpiSelectedText::lastFocusGainOf(const QString &bus, const QString &path) const
{
    for (auto gain = m_focus.crbegin(); gain != m_focus.crend(); ++gain) {
        if (gain->bus == bus && gain->path == path)
            return gain->at;
    }
    return std::nullopt;
}

QList<SelectionReading::Span> AtSpiSelectedText::passwordFocusOf(const QString &bus) const
{
    QList<SelectionReading::Span> spans;
    for (qsizetype i = 0; i < m_focus.size(); ++i) {
        const FocusGain &gain = m_focus.at(i);
        if (gain.bus != bus || (gain.role && *gain.role != kRolePasswordText))
            continue;
        // Until the application's next control gained the focus.
        auto until = SelectionReading::Moment::max();
        for (qsizetype next = i + 1; next < m_focus.size(); ++next) {
            if (m_focus.at(next).bus == bus) {
                until = m_focus.at(next).at;
                break;
            }
        }
        spans.append({gain.at, until});
    }
    return spans;
}

QCoro::Task<SelectionReading> AtSpiSelectedText::selectedText(qint64 processId, std::chrono::milliseconds deadlineIn)
{
    QPointer<AtSpiSelectedText> self(this);
    const QDeadlineTimer deadline(deadlineIn);
    const QString connection = m_bus ? m_bus->busConnectionName() : QString();
    if (connection.isEmpty())
        co_return SelectionReading{};
    const QDBusConnection bus(connection);

    // The application: the one whose connection to the bus the process holds, as the bus tells.
    const AtSpiObject registry{kAtSpiRegistry, kAtSpiRoot};
    const auto applications = co_await askObject(bus, registry, kAtSpiAccessible,
                                                 kGetChildren, QVariantList(), deadline);
    if (!applications)
        co_return SelectionReading{};
    std::optional<AtSpiObject> application;
    for (const AtSpiObject &candidate : objectsIn(*applications)) {
        QDBusMessage ask = QDBusMessage::createMethodCall(kBusDaemon, kBusDaemonPath, kBusDaemon, kProcessOfConnection);
        ask << candidate.bus;
        const auto process = co_await askWithin(bus, ask, deadline);
        if (process && process->arguments().value(0).toLongLong() == processId) {
            application = candidate;
            break;
        }
    }
    if (!application || !self)
        co_return SelectionReading{};
    // Whatever this reading finds, the password fields that had the focus go with it.
    const auto reading = [self, bus = application->bus](Kind kind, QString text = {}) {
        return SelectionReading{kind, std::move(text), self ? self->passwordFocusOf(bus) : QList<SelectionReading::Span>()};
    };

    // The control that had the focus before the shortcut's keys took the keyboard: the one the
    // application told last, when it still has the focus; else the one that has it (an
    // application may move the focus without telling, as a browser does from its address bar
    // to the page it opens); else, while the keys hold the keyboard and the toolkit has taken
    // the focus off its control, the one told last, while it is still shown; else the one that
    // has the focus once the keys are let go.
    std::optional<FocusedControl> focused;
    std::optional<FocusedControl> told;
    if (const std::optional<FocusGain> last = lastFocusOf(application->bus)) {
        const AtSpiObject control{last->bus, last->path};
        const auto state = co_await askObject(bus, control, kAtSpiAccessible, kGetState, QVariantList(), deadline);
        if (state && hasState(*state, kStateShowing)) {
            told = FocusedControl{control, hasState(*state, kStateEditable)};
            if (hasState(*state, kStateFocused))
                focused = told;
        }
    }
    while (!focused) {
        focused = co_await searchFocus(bus, *application, deadline);
        if (!focused && told)
            focused = told;
        if (focused || deadline.remainingTime() <= kFocusLookPause.count() * 2)
            break;
        co_await pause(kFocusLookPause);
    }
    if (!focused || !self)
        co_return reading(Kind::Untold);
    const std::optional<uint> role =
        roleOf(co_await askObject(bus, focused->control, kAtSpiAccessible, kGetRole, QVariantList(), deadline));
    if (!role || !self)
        co_return reading(Kind::Untold);
    // A password field may tell its mask as text, or worse; either way it is not the user's
    // selection to send.
    if (*role == kRolePasswordText)
        co_return reading(Kind::Withheld);

    // Its selection, or one inside it: a page's selection sits in the paragraph, not the document.
    int visited = 0;
    bool offersText = false;
    QList<AtSpiObject> pending{focused->control};
    while (!pending.isEmpty() && visited < kControlsAtMost) {
        const AtSpiObject control = pending.takeFirst();
        ++visited;
        const auto count = co_await askObject(bus, control, kAtSpiText, kGetNSelections, QVariantList(), deadline);
        if (deadline.hasExpired() || !self)
            co_return reading(Kind::Untold);
        if (count && control.path == focused->control.path)
            offersText = true;
        if (count && count->arguments().value(0).toInt() > 0) {
            QVariantList first;
            first << 0;
            const auto range = co_await askObject(bus, control, kAtSpiText, kGetSelection, first, deadline);
            if (!self || !range || range->arguments().size() < 2)
                co_return reading(Kind::Untold);
            QVariantList offsets;
            offsets << range->arguments().at(0) << range->arguments().at(1);
            const auto text = co_await askObject(bus, control, kAtSpiText, kGetText, offsets, deadline);
            if (!self || !text)
                co_return reading(Kind::Untold);
            const QString selected = text->arguments().value(0).toString();
            // Parts of their own stand as placeholders here; the selection that follows the mouse
            // has them as text.
            if (selected.contains(QChar(kEmbeddedObject)))
                co_return reading(Kind::Untold);
            // A range that holds nothing is a caret, not a selection.
            if (selected.isEmpty())
                co_return reading(Kind::NothingSelected);
            co_return reading(Kind::Selected, selected);
        }
        const auto children = co_await askObject(bus, control, kAtSpiAccessible, kGetChildren, QVariantList(), deadline);
        if (!self)
            co_return SelectionReading{};
        if (children) {
            for (const AtSpiObject &child : objectsIn(*children)) {
                if (child.bus == application->bus)
                    pending.append(child);
            }
        }
    }
    // A control without text of its own (a terminal's or an editor's drawing, a button) does not
    // tell what is selected around it.
    if (!offersText || !pending.isEmpty())
        co_return reading(Kind::Untold);
    // A text field or an editor tells its own selection.
    if (!isDocument(*role) || focused->editable)
        co_return reading(Kind::NothingSelected);
    // A page selected whole, or from one paragraph into the next, is reported by no part of it:
    // such a page puts its caret nowhere. A page whose caret is somewhere has had its selection
    // cleared (a caret move, a click, Escape) or has none yet.
    const std::optional<int> caret = co_await caretOf(bus, focused->control, deadline);
    if (!self)
        co_return SelectionReading{};
    if (caret && *caret >= 0)
        co_return reading(Kind::NothingSelected);
    // A page that puts its caret nowhere and reports nothing may also have nothing selected: a
    // new page says the same, while its browser still holds what was selected on the one before.
    SelectionReading untold = reading(Kind::Untold);
    untold.untoldDocumentFocused = lastFocusGainOf(focused->control.bus, focused->control.path);
    co_return untold;
}

} // namespace vantrel::platform
