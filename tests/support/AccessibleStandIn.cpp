/*
 * Serves a tree of controls, keyed by object path, on the accessibility bus as one application
 * would. embed() opens a named connection to the given bus address, registers this object for
 * every path under the accessible prefix and then calls the registry's Embed with the root. From
 * then on each method call under that prefix reaches handleMessage, which finds the control by
 * path and builds the answer from its fields for the Accessible, Text, Hypertext and Properties
 * interfaces, or replies with an error when it has nothing. Counters record what was asked, and
 * leaveWhenAsked turns the next matching call into a disconnect.
 */
#include "AccessibleStandIn.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace {

// A control as the bus names it: (bus name, object path).
struct ObjectReference {
    QString bus;
    QDBusObjectPath path;
};

// Marshals as a D-Bus structure of a string and an object path, so an ObjectReference goes on the
// wire as (so).
QDBusArgument &operator<<(QDBusArgument &argument, const ObjectReference &reference)
{
    argument.beginStructure();
    argument << reference.bus << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ObjectReference &reference)
{
    argument.beginStructure();
    argument >> reference.bus >> reference.path;
    argument.endStructure();
    return argument;
}

} // namespace

// Lets QVariant::fromValue and qDBusRegisterMetaType accept the struct declared above.
Q_DECLARE_METATYPE(ObjectReference)

namespace vantrel::testing {

// The name includes this object's address so that each instance opens a distinct connection;
// QDBusConnection gives back an existing connection when the name is already in use.
AccessibleStandIn::AccessibleStandIn(AccessibleTree tree)
    : m_tree(std::move(tree))
    // Each one an application of its own: a connection of its own.
    , m_connection(QStringLiteral("accessible stand-in application %1").arg(quintptr(this)))
{
    // Each type has to be registered before a reply can carry values of it; this runs for every
    // instance.
    qDBusRegisterMetaType<ObjectReference>();
    qDBusRegisterMetaType<QList<ObjectReference>>();
    qDBusRegisterMetaType<QMap<QString, QString>>();
}

// Only a connection that embed() actually opened is closed here.
AccessibleStandIn::~AccessibleStandIn()
{
    if (m_connected)
        QDBusConnection::disconnectFromBus(m_connection);
}

// For example, path("ok") gives "/org/a11y/atspi/accessible/ok", which lies inside the subtree
// embed() registers, so calls on it reach handleMessage.
QString AccessibleStandIn::path(const QString &name)
{
    return QStringLiteral("/org/a11y/atspi/accessible/") + name;
}

// A linear scan over the hash that returns the first holder listing the control; a control that no
// holder lists, such as the root, gets an empty string.
QString AccessibleStandIn::parentOf(const QString &control) const
{
    for (auto holder = m_tree.cbegin(); holder != m_tree.cend(); ++holder) {
        if (holder->children.contains(control))
            return holder.key();
    }
    return QString();
}

// Asks the session bus's org.a11y.Bus for its address and blocks for up to 10 seconds; an error
// reply has no arguments, so value(0) yields an empty string.
QString AccessibleStandIn::busAddress()
{
    QDBusMessage ask = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    const QDBusMessage address = QDBusConnection::sessionBus().call(ask, QDBus::Block, 10000);
    return address.arguments().value(0).toString();
}

// The subtree is registered before Embed, so calls that arrive once the registry knows the
// application already find this object.
bool AccessibleStandIn::embed(const QString &address)
{
    QDBusConnection bus = QDBusConnection::connectToBus(address, m_connection);
    if (!bus.isConnected() || !bus.registerVirtualObject("/org/a11y/atspi/accessible", this, QDBusConnection::SubPath))
        return false;
    // Set as soon as the connection and registration succeed, even when Embed is refused, so that
    // the destructor still disconnects.
    m_connected = true;
    QDBusMessage embed = QDBusMessage::createMethodCall("org.a11y.atspi.Registry", kRoot, "org.a11y.atspi.Socket", "Embed");
    // The argument names this application's root: its unique name on this connection and kRoot.
    embed << QVariant::fromValue(ObjectReference{bus.baseService(), QDBusObjectPath(kRoot)});
    const QDBusMessage reply = bus.call(embed, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        qWarning("the registry refused the application: %s", qPrintable(reply.errorMessage()));
    return reply.type() == QDBusMessage::ReplyMessage;
}

// The control is an object path. The body follows the AT-SPI event layout: kind "focused", detail1
// 1 for gained, detail2 0, a variant value of 0 and an empty map. The signal goes out on this
// application's own connection, so the bus reports it as the sender.
bool AccessibleStandIn::tellFocus(const QString &control)
{
    QDBusMessage event = QDBusMessage::createSignal(control, "org.a11y.atspi.Event.Object", "StateChanged");
    event << QStringLiteral("focused") << 1 << 0 << QVariant::fromValue(QDBusVariant(0)) << QVariantMap();
    return QDBusConnection(m_connection).send(event);
}

// Replaces any control already at that path; later questions see the new fields, and no event is
// sent for the change.
void AccessibleStandIn::setControl(const QString &path, AccessibleControl control)
{
    m_tree.insert(path, std::move(control));
}

// Returns true for every method call, so every call is answered only here; signals and other
// messages are left to Qt.
bool AccessibleStandIn::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    // The count is taken before any branch, so calls that end in an error or in leaving are
    // counted too.
    ++m_asked;
    QDBusConnection bus(connection);
    // This fires once: the member is cleared, the call gets no reply, and the disconnect waits for
    // the event loop, after this handler has returned.
    if (!m_leaveAt.isEmpty() && message.member() == m_leaveAt) {
        // Gone before it answered, as an application that quits.
        m_leaveAt.clear();
        QTimer::singleShot(0, this, [this] {
            if (m_connected)
                QDBusConnection::disconnectFromBus(m_connection);
            m_connected = false;
        });
        return true;
    }
    // A hypertext's link, named by its holder and its rank: it stands for one of the holder's parts.
    static const QRegularExpression linkPath(QStringLiteral("^(.*)/link([0-9]+)$"));
    const QRegularExpressionMatch link = linkPath.match(message.path());
    if (link.hasMatch() && m_tree.contains(link.captured(1)) && message.member() == QLatin1String("GetObject")) {
        const QStringList &links = m_tree.value(link.captured(1)).links;
        const int rank = link.captured(2).toInt();
        if (rank < links.size()) {
            // The reply points to links[rank], a path in the tree, so the caller then asks that
            // control directly.
            bus.send(message.createReply(QVariantList{QVariant::fromValue(ObjectReference{bus.baseService(), QDBusObjectPath(links.at(rank))})}));
            return true;
        }
    }
    const auto control = m_tree.constFind(message.path());
    if (control == m_tree.constEnd()) {
        bus.send(message.createErrorReply(QDBusError::UnknownObject, message.path()));
        return true;
    }
    const QString member = message.member();
    // Stays empty when no branch below produces a value, and the last send turns that into an
    // UnknownMethod error.
    QVariantList answer;
    if (message.interface() == QLatin1String("org.a11y.atspi.Accessible")) {
        if (member == QLatin1String("GetChildren")) {
            ++m_childListsAsked[message.path()];
            QList<ObjectReference> children;
            for (const QString &child : control->children)
                children.append({bus.baseService(), QDBusObjectPath(child)});
            answer << QVariant::fromValue(children);
        } else if (member == QLatin1String("GetState")) {
            // The state set is two 32-bit words: state n sets bit n % 32 of word n / 32. For
            // example, kFocused (12) sets bit 12 of word 0, and kShowing (25) sets bit 25 of word
            // 0.
            QList<uint> words{0, 0};
            for (int state : control->states)
                words[state / 32] |= 1u << (state % 32);
            answer << QVariant::fromValue(words);
        } else if (member == QLatin1String("GetRole")) {
            ++m_rolesAsked[message.path()];
            answer << control->role;
        } else if (member == QLatin1String("GetChildAtIndex")) {
            // An index outside the children leaves the answer empty, which gives an UnknownMethod
            // error.
            const int rank = message.arguments().value(0).toInt();
            if (rank >= 0 && rank < control->children.size())
                answer << QVariant::fromValue(ObjectReference{bus.baseService(), QDBusObjectPath(control->children.at(rank))});
        } else if (member == QLatin1String("GetAttributes")) {
            QMap<QString, QString> attributes;
            for (auto it = control->attributes.cbegin(); it != control->attributes.cend(); ++it)
                attributes.insert(it.key(), it.value());
            answer << QVariant::fromValue(attributes);
        } else if (member == QLatin1String("GetInterfaces")) {
            // Text is listed only when the control has text, and Hypertext only when it has links,
            // matching the conditions the branches below check.
            QStringList interfaces{"org.a11y.atspi.Accessible"};
            if (control->text)
                interfaces << "org.a11y.atspi.Text";
            if (!control->links.isEmpty())
                interfaces << "org.a11y.atspi.Hypertext";
            answer << interfaces;
        }
    } else if (message.interface() == QLatin1String("org.a11y.atspi.Hypertext") && control->text && !control->links.isEmpty()) {
        if (member == QLatin1String("GetLinkIndex")) {
            const QList<uint> characters = control->text->toUcs4();
            const qsizetype offset = message.arguments().value(0).toInt();
            const bool placeholder = offset >= 0 && offset < characters.size() && characters.at(offset) == 0xFFFC;
            answer << (placeholder ? int(std::count(characters.cbegin(), characters.cbegin() + offset, 0xFFFCu)) : -1);
        } else if (member == QLatin1String("GetLink")) {
            // The returned path is the "/linkN" form that the GetObject branch above resolves.
            const int rank = message.arguments().value(0).toInt();
            if (rank >= 0 && rank < control->links.size())
                answer << QVariant::fromValue(
                    ObjectReference{bus.baseService(), QDBusObjectPath(message.path() + QStringLiteral("/link%1").arg(rank))});
        }
    } else if (message.interface() == QLatin1String("org.a11y.atspi.Text") && control->text) {
        if (member == QLatin1String("GetNSelections")) {
            // A control has at most one selection; without one, GetSelection matches no branch and
            // gets UnknownMethod.
            answer << (control->selection ? 1 : 0);
        } else if (member == QLatin1String("GetSelection") && control->selection) {
            answer << control->selection->first << control->selection->second;
        } else if (member == QLatin1String("GetAttributeRun")) {
            const int offset = message.arguments().value(0).toInt();
            QMap<QString, QString> attributes;
            std::pair<int, int> run{offset, offset + 1};
            for (const auto &generated : control->generated) {
                if (generated.first <= offset && offset < generated.second) {
                    attributes.insert("auto-generated", "true");
                    run = generated;
                }
            }
            answer << QVariant::fromValue(attributes) << run.first << run.second;
        } else if (member == QLatin1String("GetText")) {
            // Offsets count characters (code points), as the bus does; -1 is the text's end.
            const QList<uint> characters = control->text->toUcs4();
            // from is clamped into [0, size], and to is the end when the second argument is
            // negative, else clamped into [from, size]. For example, on "héllo", GetText(1, -1)
            // gives "éllo" and GetText(3, 1) gives "".
            const qsizetype from = std::clamp<qsizetype>(message.arguments().value(0).toInt(), 0, characters.size());
            const int asked = message.arguments().value(1).toInt();
            const qsizetype to = asked < 0 ? characters.size() : std::clamp<qsizetype>(asked, from, characters.size());
            answer << QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()) + from, to - from);
        }
    } else if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")) {
        const QString interface = message.arguments().value(0).toString();
        const QString property = message.arguments().value(1).toString();
        // Computed once and shared by the Parent and Hyperlink branches.
        const QString parent = parentOf(message.path());
        if (interface == QLatin1String("org.a11y.atspi.Text") && property == QLatin1String("CaretOffset") && control->text
            && control->caret) {
            answer << QVariant::fromValue(QDBusVariant(*control->caret));
        } else if (interface == QLatin1String("org.a11y.atspi.Text") && property == QLatin1String("CharacterCount")
                   && control->text) {
            // Counts code points, the same unit as every offset here.
            answer << QVariant::fromValue(QDBusVariant(int(control->text->toUcs4().size())));
        } else if (interface == QLatin1String("org.a11y.atspi.Accessible") && property == QLatin1String("Parent")) {
            // A control with no holder answers the null reference: an empty bus name and the
            // "/org/a11y/atspi/null" path.
            const ObjectReference reference = parent.isEmpty() ? ObjectReference{QString(), QDBusObjectPath("/org/a11y/atspi/null")}
                                                               : ObjectReference{bus.baseService(), QDBusObjectPath(parent)};
            answer << QVariant::fromValue(QDBusVariant(QVariant::fromValue(reference)));
        } else if (interface == QLatin1String("org.a11y.atspi.Hyperlink") && !parent.isEmpty()
                   && (property == QLatin1String("StartIndex") || property == QLatin1String("EndIndex"))) {
            // Where its placeholder stands in its holder's text.
            const AccessibleControl holder = m_tree.value(parent);
            const QStringList &parts = holder.links.isEmpty() ? holder.children : holder.links;
            const qsizetype rank = parts.indexOf(message.path());
            const QList<uint> characters = holder.text.value_or(QString()).toUcs4();
            qsizetype seen = -1;
            for (qsizetype i = 0; rank >= 0 && i < characters.size(); ++i) {
                if (characters.at(i) == 0xFFFC && ++seen == rank) {
                    answer << QVariant::fromValue(QDBusVariant(int(property == QLatin1String("StartIndex") ? i : i + 1)));
                    break;
                }
            }
        }
    }
    // Each method call that gets this far is answered exactly once.
    bus.send(answer.isEmpty() ? message.createErrorReply(QDBusError::UnknownMethod, member) : message.createReply(answer));
    return true;
}

} // namespace vantrel::testing
