#include "AccessibilityBusListener.h"

#include "WaitUntil.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QUuid>

namespace vantrel::testing {

namespace {
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");

// "StateChanged" → "state-changed", as AT-SPI's event names spell a signal.
QString eventWord(const QString &member)
{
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
    return interface.section(QLatin1Char('.'), -1).toLower();
}
} // namespace

QString AccessibilityBusEvent::toString() const
{
    QString line = QStringLiteral("%1 (%2, %3)").arg(kind).arg(detail1).arg(detail2);
    if (data.typeId() == QMetaType::QString && !data.toString().isEmpty())
        line += QStringLiteral(" data \"%1\"").arg(data.toString());
    if (described)
        line += QStringLiteral(" from %1 \"%2\"%3").arg(role, name,
                                                        description.isEmpty() ? QString()
                                                                              : QStringLiteral(" described \"%1\"").arg(description));
    return line;
}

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

QString AccessibilityBusListener::join()
{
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
    for (const auto &[interface, members] : heardSignals)
        for (const QString &member : members)
            if (!m_bus.connect(QString(), QString(), QString::fromLatin1(interface), member, this, SLOT(heard(QDBusMessage))))
                return QStringLiteral("cannot listen: ") + m_bus.lastError().message();
    for (const QString &event : {QStringLiteral("object:"), QStringLiteral("focus:"), QStringLiteral("window:")}) {
        QDBusMessage registration = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
        registration << event;
        const QDBusMessage registered = m_bus.call(registration);
        if (registered.type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("the registry refused the listener: ") + registered.errorMessage();
    }
    // The applications' bridges learn of a new listener from the registry a moment later, and
    // send nothing until then: this process's own bridge has once it reports a change of its own.
    QLineEdit probe;
    probe.show();
    int attempt = 0;
    const bool heard = waitUntil(
        [&] {
            probe.setText(QStringLiteral("probe %1").arg(++attempt));
            return !m_events.isEmpty();
        },
        10000);
    probe.hide();
    settle();
    clear();
    if (!heard)
        return QStringLiteral("Qt's bridge sent nothing to the accessibility bus");
    return {};
}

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
    event.detail1 = args.value(1).toInt();
    event.detail2 = args.value(2).toInt();
    if (args.size() > 3)
        event.data = qvariant_cast<QDBusVariant>(args.at(3)).variant();
    event.sender = message.service();
    event.path = message.path();
    m_events.append(event);
    ask(int(m_events.size()) - 1);
}

void AccessibilityBusListener::ask(int index)
{
    const AccessibilityBusEvent &event = m_events.at(index);
    auto property = [&](const QString &name) {
        QDBusMessage get = QDBusMessage::createMethodCall(event.sender, event.path,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << accessibleInterface << name;
        return get;
    };
    const QList<QDBusMessage> questions{
        property(QStringLiteral("Name")), property(QStringLiteral("Description")),
        QDBusMessage::createMethodCall(event.sender, event.path, accessibleInterface, QStringLiteral("GetRoleName"))};
    // The three answers come in the order asked: the last one completes the description.
    for (int question = 0; question < questions.size(); ++question) {
        ++m_unanswered;
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(questions.at(question), 3000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, index, question, watcher, generation = m_generation] {
            watcher->deleteLater();
            --m_unanswered;
            if (generation != m_generation)
                return; // cleared meanwhile
            AccessibilityBusEvent &described = m_events[index];
            const QDBusMessage answer = watcher->reply();
            const QVariant value = answer.arguments().value(0);
            const QString text = value.canConvert<QDBusVariant>() ? qvariant_cast<QDBusVariant>(value).variant().toString()
                                                                  : value.toString();
            switch (question) {
            case 0: described.name = text; break;
            case 1: described.description = text; break;
            default:
                described.role = text;
                described.described = true;
                break;
            }
        });
    }
}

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

void AccessibilityBusListener::settle(std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (m_unanswered > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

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

QString AccessibilityBusListener::describe() const
{
    QStringList lines;
    for (const AccessibilityBusEvent &event : m_events)
        lines.append(event.toString());
    return lines.join(QLatin1Char('\n'));
}

} // namespace vantrel::testing
