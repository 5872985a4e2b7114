/*
 * Listens on the AT-SPI accessibility bus the way a screen reader does, so tests can see what Qt's
 * accessibility bridge sends. join() finds the bus through the session bus, opens a uniquely named
 * connection, subscribes to object, focus and window signals and registers those event classes
 * with the registry, optionally waiting until this process's own bridge is heard. Each signal
 * received becomes an AccessibilityBusEvent appended to m_events; ask() then fetches its role,
 * name and description from the sender asynchronously, and the event counts as described once all
 * three answers are in. m_unanswered counts pending questions so settle() can wait for them, and
 * m_generation lets answers and delayed questions from an earlier generation be dropped. waitFor,
 * spoken and describe read the list, while call and catchUp query a sender directly.
 */
#include "AccessibilityBusListener.h"

#include "AnswerDeadline.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QTimer>
#include <QUuid>

namespace vantrel::testing {

namespace {
// This interface serves both the GetRoleName call and the Name and Description properties read in
// ask().
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");

// "StateChanged" → "state-changed", as AT-SPI's event names spell a signal.
QString eventWord(const QString &member)
{
    // The first letter is only lowercased; each later capital gets a dash in front, so
    // "TextCaretMoved" gives "text-caret-moved".
    QString word;
    for (const QChar c : member) {
        if (c.isUpper() && !word.isEmpty())
            word.append(QLatin1Char('-'));
        word.append(c.toLower());
    }
    return word;
}

// "org.a11y.atspi.Event.Object" → "object"
QString eventClass(const QString &interface)
{
    // Only the part after the last dot is kept, lowercased.
    return interface.section(QLatin1Char('.'), -1).toLower();
}
} // namespace

// Formats an event as "kind (detail1, detail2)", adds string data when it is non-empty, then
// either the gone note or the role, the quoted name and any description.
QString AccessibilityBusEvent::toString() const
{
    QString line = QStringLiteral("%1 (%2, %3)").arg(kind).arg(detail1).arg(detail2);
    if (data.typeId() == QMetaType::QString && !data.toString().isEmpty())
        line += QStringLiteral(" data \"%1\"").arg(data.toString());
    // Gone takes precedence over described; an event that is neither shows no source at all.
    if (gone)
        line += QStringLiteral(" from a source gone when asked");
    else if (described)
        line += QStringLiteral(" from %1 \"%2\"%3").arg(role, name,
                                                        description.isEmpty() ? QString()
                                                                              : QStringLiteral(" described \"%1\"").arg(description));
    return line;
}

// A UUID in the connection name gives each listener its own named bus connection, which the
// destructor closes by that name.
AccessibilityBusListener::AccessibilityBusListener(QObject *parent)
    : QObject(parent)
    , m_connectionName(QStringLiteral("accessibility-listener-") + QUuid::createUuid().toString(QUuid::Id128))
{
}

AccessibilityBusListener::~AccessibilityBusListener()
{
    if (m_bus.isConnected())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

QString AccessibilityBusListener::join(OwnBridge own)
{
    // The session bus's org.a11y.Bus service reports the accessibility bus address; join() returns
    // an empty string on success and a reason on any failure.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return QStringLiteral("no accessibility bus: ") + reply.errorMessage();
    m_bus = QDBusConnection::connectToBus(reply.arguments().value(0).toString(), m_connectionName);
    if (!m_bus.isConnected())
        return QStringLiteral("cannot join the accessibility bus: ") + m_bus.lastError().message();
    // Qt's connect needs a signal's name: these are the ones a screen reader acts on.
    const struct {
        const char *interface;
        QStringList members;
    } heardSignals[] = {
        {"org.a11y.atspi.Event.Object",
         {QStringLiteral("StateChanged"), QStringLiteral("PropertyChange"), QStringLiteral("TextChanged"),
          QStringLiteral("TextCaretMoved"), QStringLiteral("TextSelectionChanged"), QStringLiteral("ChildrenChanged"),
          QStringLiteral("ActiveDescendantChanged"), QStringLiteral("SelectionChanged"), QStringLiteral("Announcement")}},
        {"org.a11y.atspi.Event.Focus", {QStringLiteral("Focus")}},
        {"org.a11y.atspi.Event.Window", {QStringLiteral("Activate"), QStringLiteral("Deactivate"), QStringLiteral("Create")}},
    };
    // Empty service and path match any sender and any object; every listed signal is routed to
    // heard().
    for (const auto &[interface, members] : heardSignals)
        for (const QString &member : members)
            if (!m_bus.connect(QString(), QString(), QString::fromLatin1(interface), member, this, SLOT(heard(QDBusMessage))))
                return QStringLiteral("cannot listen: ") + m_bus.lastError().message();
    // Registering these event-class prefixes with the registry tells the applications' bridges
    // that someone is listening for them.
    for (const QString &event : {QStringLiteral("object:"), QStringLiteral("focus:"), QStringLiteral("window:")}) {
        QDBusMessage registration = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
        registration << event;
        const QDBusMessage registered = m_bus.call(registration);
        if (registered.type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("the registry refused the listener: ") + registered.errorMessage();
    }
    // NotAsked returns without probing, so m_ownBridge stays unset and catchUp() then returns
    // false.
    if (own == OwnBridge::NotAsked)
        return {};
    // The applications' bridges learn of a new listener from the registry a moment later, and
    // send nothing until then: this process's own bridge has once it reports a change of its own.
    QLineEdit probe;
    probe.show();
    // Each poll sets fresh text, so a bridge that learns of the listener late still has a new
    // change to report; polling stops after 10 seconds.
    int attempt = 0;
    const bool heard = waitUntil(
        [&] {
            probe.setText(QStringLiteral("probe %1").arg(++attempt));
            return !m_events.isEmpty();
        },
        10000);
    probe.hide();
    if (heard)
        m_ownBridge = m_events.first().sender;
    // Waiting out pending answers before clearing keeps the probe's events and their late answers
    // out of the test's list.
    settle();
    clear();
    if (!heard)
        return QStringLiteral("Qt's bridge sent nothing to the accessibility bus");
    return {};
}

// Builds kind as the class, the signal as a word and the detail: a StateChanged signal with detail
// "focused" gives "object:state-changed:focused", and a Focus signal with no detail gives "focus:"
// rather than "focus:focus".
void AccessibilityBusListener::heard(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    AccessibilityBusEvent event;
    const QString detail = args.value(0).toString();
    event.kind = eventClass(message.interface()) + QLatin1Char(':') + eventWord(message.member());
    if (!detail.isEmpty())
        event.kind += QLatin1Char(':') + detail;
    else if (event.kind == QLatin1String("focus:focus"))
        event.kind = QStringLiteral("focus:");
    // The signal's second and third arguments are the integer details; a fourth, when present,
    // arrives wrapped in a QDBusVariant and is unwrapped.
    event.detail1 = args.value(1).toInt();
    event.detail2 = args.value(2).toInt();
    if (args.size() > 3)
        event.data = qvariant_cast<QDBusVariant>(args.at(3)).variant();
    event.sender = message.service();
    event.path = message.path();
    m_events.append(event);
    // The event is tracked by its index, since later appends may move elements in the list.
    const int index = int(m_events.size()) - 1;
    // The role at once, as a reader's cache has it; the words when the reader comes to them.
    ask(index, {Question::Role});
    // With no delay set, all three questions go out at once.
    if (m_questionDelay.count() == 0) {
        ask(index, {Question::Name, Question::Description});
        return;
    }
    // Owed already: settle() waits for the late questions too.
    ++m_unanswered;
    QTimer::singleShot(m_questionDelay, this, [this, index, generation = m_generation] {
        --m_unanswered;
        if (generation == m_generation)
            ask(index, {Question::Name, Question::Description});
    });
}

// Sends each question asynchronously with a 3000 ms timeout: the role through GetRoleName, and the
// name and description through Properties.Get on the Accessible interface.
void AccessibilityBusListener::ask(int index, const QList<Question> &questions)
{
    const AccessibilityBusEvent &event = m_events.at(index);
    auto message = [&](Question question) {
        if (question == Question::Role)
            return QDBusMessage::createMethodCall(event.sender, event.path, accessibleInterface,
                                                  QStringLiteral("GetRoleName"));
        QDBusMessage get = QDBusMessage::createMethodCall(event.sender, event.path,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << accessibleInterface << (question == Question::Name ? QStringLiteral("Name") : QStringLiteral("Description"));
        return get;
    };
    for (const Question question : questions) {
        ++m_unanswered;
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message(question), 3000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, index, question, watcher, generation = m_generation] {
            watcher->deleteLater();
            --m_unanswered;
            if (generation != m_generation)
                return; // cleared meanwhile
            AccessibilityBusEvent &described = m_events[index];
            const QDBusMessage answer = watcher->reply();
            // Described once all three are answered, one way or the other.
            described.described = ++described.answers == 3;
            // An error answer marks the source as gone and leaves that field empty.
            if (answer.type() != QDBusMessage::ReplyMessage) {
                described.gone = true;
                return;
            }
            const QVariant value = answer.arguments().value(0);
            // Properties.Get answers with a value wrapped in a QDBusVariant, while GetRoleName
            // answers with a plain string; both end up as text.
            const QString text = value.canConvert<QDBusVariant>() ? qvariant_cast<QDBusVariant>(value).variant().toString()
                                                                  : value.toString();
            switch (question) {
            case Question::Name: described.name = text; break;
            case Question::Description: described.description = text; break;
            case Question::Role: described.role = text; break;
            }
        });
    }
}

// Scans events in arrival order and stops at the first one not yet described, so later events wait
// for earlier ones; looked persists across polls so each event is tested only once. It returns a
// copy of the first accepted event, or std::nullopt once the deadline passes.
std::optional<AccessibilityBusEvent>
AccessibilityBusListener::waitFor(const std::function<bool(const AccessibilityBusEvent &)> &accepts,
                                  std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    int looked = 0;
    while (true) {
        for (; looked < m_events.size() && m_events.at(looked).described; ++looked)
            if (accepts(m_events.at(looked)))
                return m_events.at(looked);
        if (deadline.hasExpired())
            return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Processes events in slices of 20 ms until nothing is left unanswered or the timeout expires.
void AccessibilityBusListener::settle(std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (m_unanswered > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Calls a method on the event's source and spins the event loop until the answer arrives; the
// D-Bus timeout is the given one, and the local wait allows one second more before returning a
// synthesized Timeout error.
QDBusMessage AccessibilityBusListener::call(const AccessibilityBusEvent &source, const QString &interface,
                                            const QString &method, const QVariantList &arguments,
                                            std::chrono::milliseconds timeout)
{
    QDBusMessage message = QDBusMessage::createMethodCall(source.sender, source.path, interface, method);
    message.setArguments(arguments);
    QStringList asked;
    for (const QVariant &argument : arguments)
        asked << argument.toString();
    // lastResort is labelled with the method, its arguments and the source's name, and given 15
    // seconds beyond the timeout.
    const AnswerDeadline lastResort(QStringLiteral("%1(%2) of \"%3\"").arg(method, asked.join(QStringLiteral(", ")), source.name),
                                  timeout + std::chrono::seconds(15));
    QDBusPendingCallWatcher watcher(m_bus.asyncCall(message, int(timeout.count())));
    QDeadlineTimer deadline(timeout + std::chrono::seconds(1));
    while (!watcher.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!watcher.isFinished())
        return QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.Timeout"), QStringLiteral("no answer"));
    return watcher.reply();
}

// A round trip to the root object of this process's own bridge; returns false when no bridge was
// identified or the call failed.
bool AccessibilityBusListener::catchUp()
{
    if (m_ownBridge.isEmpty())
        return false;
    AccessibilityBusEvent root;
    root.sender = m_ownBridge;
    root.path = QStringLiteral("/org/a11y/atspi/accessible/root");
    root.name = QStringLiteral("this program");
    const QDBusMessage answer = call(root, accessibleInterface, QStringLiteral("GetRoleName"));
    // The events came in before the answer; their handling may still wait in the event queue.
    QCoreApplication::sendPostedEvents();
    settle();
    return answer.type() == QDBusMessage::ReplyMessage;
}

// Keeps only described events with detail1 of 1 that are either a notification becoming showing or
// anything becoming focused.
QList<AccessibilityBusEvent> AccessibilityBusListener::spoken() const
{
    QList<AccessibilityBusEvent> spoken;
    for (const AccessibilityBusEvent &event : m_events) {
        if (!event.described || event.detail1 != 1)
            continue;
        const bool notificationShown = event.kind == QLatin1String("object:state-changed:showing")
                                       && event.role == QLatin1String("notification");
        const bool focused = event.kind == QLatin1String("object:state-changed:focused");
        if (notificationShown || focused)
            spoken.append(event);
    }
    return spoken;
}

// Lists one line per event, in arrival order, described or not.
QString AccessibilityBusListener::describe() const
{
    QStringList lines;
    for (const AccessibilityBusEvent &event : m_events)
        lines.append(event.toString());
    return lines.join(QLatin1Char('\n'));
}

} // namespace vantrel::testing
