#include "platform/AtSpiSelectedText.h"

#include "core/Log.h"
#include "core/SignalWait.h"
#include "platform/AtSpiScreenReaderPresence.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>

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
} // namespace

AtSpiSelectedText::AtSpiSelectedText(AtSpiScreenReaderPresence *bus, QObject *parent)
    : AccessibleSelection(parent)
    , m_bus(bus)
{
}

QCoro::Task<SelectionReading> AtSpiSelectedText::selectedText(qint64 processId, std::chrono::milliseconds deadlineIn)
{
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
    if (!application)
        co_return SelectionReading{};

    // Its windows, the active one first: the focus is there, and an inactive window full of
    // controls must not spend the search before it. Parts served by another connection are
    // another application's, and are left alone.
    int visited = 0;
    QList<AtSpiObject> pending;
    const auto windows = co_await askObject(bus, *application, kAtSpiAccessible, kGetChildren, QVariantList(), deadline);
    if (!windows)
        co_return SelectionReading{};
    QList<AtSpiObject> shown;
    QList<AtSpiObject> active;
    for (const AtSpiObject &window : objectsIn(*windows)) {
        if (window.bus != application->bus || visited >= kControlsAtMost)
            continue;
        ++visited;
        const auto state = co_await askObject(bus, window, kAtSpiAccessible, kGetState, QVariantList(), deadline);
        if (!state) {
            if (deadline.hasExpired())
                co_return SelectionReading{};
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

    // The focused control, among what is shown.
    std::optional<AtSpiObject> focused;
    bool focusedEditable = false;
    while (!focused && !pending.isEmpty() && visited < kControlsAtMost) {
        const AtSpiObject control = pending.takeLast();
        ++visited;
        const auto state = co_await askObject(bus, control, kAtSpiAccessible, kGetState, QVariantList(), deadline);
        if (!state) {
            if (deadline.hasExpired())
                co_return SelectionReading{};
            continue;
        }
        if (hasState(*state, kStateFocused)) {
            focused = control;
            focusedEditable = hasState(*state, kStateEditable);
            break;
        }
        if (!hasState(*state, kStateShowing))
            continue;
        const auto children = co_await askObject(bus, control, kAtSpiAccessible, kGetChildren, QVariantList(), deadline);
        if (!children)
            continue;
        const QList<AtSpiObject> inside = objectsIn(*children);
        for (auto child = inside.crbegin(); child != inside.crend(); ++child) {
            if (child->bus == application->bus)
                pending.append(*child);
        }
    }
    if (!focused)
        co_return SelectionReading{};
    const std::optional<uint> role =
        roleOf(co_await askObject(bus, *focused, kAtSpiAccessible, kGetRole, QVariantList(), deadline));
    if (!role)
        co_return SelectionReading{};
    // A password field may tell its mask as text, or worse; either way it is not the user's
    // selection to send.
    if (*role == kRolePasswordText)
        co_return SelectionReading{Kind::Withheld, {}};

    // Its selection, or one inside it: a page's selection sits in the paragraph, not the document.
    bool offersText = false;
    pending.clear();
    pending.append(*focused);
    while (!pending.isEmpty() && visited < kControlsAtMost) {
        const AtSpiObject control = pending.takeFirst();
        ++visited;
        const auto count = co_await askObject(bus, control, kAtSpiText, kGetNSelections, QVariantList(), deadline);
        if (deadline.hasExpired())
            co_return SelectionReading{};
        if (count && control.path == focused->path)
            offersText = true;
        if (count && count->arguments().value(0).toInt() > 0) {
            QVariantList first;
            first << 0;
            const auto range = co_await askObject(bus, control, kAtSpiText, kGetSelection, first, deadline);
            if (!range || range->arguments().size() < 2)
                co_return SelectionReading{};
            QVariantList offsets;
            offsets << range->arguments().at(0) << range->arguments().at(1);
            const auto text = co_await askObject(bus, control, kAtSpiText, kGetText, offsets, deadline);
            if (!text)
                co_return SelectionReading{};
            const QString selected = text->arguments().value(0).toString();
            // Parts of their own stand as placeholders here; the selection that follows the mouse
            // has them as text.
            if (selected.contains(QChar(kEmbeddedObject)))
                co_return SelectionReading{};
            // A range that holds nothing is a caret, not a selection.
            if (selected.isEmpty())
                co_return SelectionReading{Kind::NothingSelected, {}};
            co_return SelectionReading{Kind::Selected, selected};
        }
        const auto children = co_await askObject(bus, control, kAtSpiAccessible, kGetChildren, QVariantList(), deadline);
        if (children) {
            for (const AtSpiObject &child : objectsIn(*children)) {
                if (child.bus == application->bus)
                    pending.append(child);
            }
        }
    }
    if (!offersText || !pending.isEmpty())
        co_return SelectionReading{};
    // A page selected whole, or from one paragraph into the next, is reported by no part of it
    // while its selection that follows the mouse holds the text: a document's "nothing" is no
    // answer. A text field or an editor tells its own selection.
    if (isDocument(*role) && !focusedEditable)
        co_return SelectionReading{};
    co_return SelectionReading{Kind::NothingSelected, {}};
}

} // namespace vantrel::platform
