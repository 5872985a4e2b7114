#include "platform/AtSpiCalls.h"

#include "platform/AtSpiProperties.h"

#include "core/SignalWait.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QTimer>

#include <algorithm>

namespace vantrel::platform::atspi {

namespace {
// How long past the deadline an answer sent in time may still arrive.
constexpr qint64 kAnswerGraceMs = 100;
// Readings take turns: one count serves them all.
quint64 questionsSentSoFar = 0;
} // namespace

quint64 questionsSent()
{
    return questionsSentSoFar;
}

// One call sent, to be answered within what is left of the deadline; none when no time is left.
std::optional<QDBusPendingCall> sendWithin(QDBusConnection bus, QDBusMessage call, QDeadlineTimer deadline)
{
    const qint64 left = deadline.remainingTime();
    if (left <= 0)
        return std::nullopt;
    ++questionsSentSoFar;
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
    // An answer sent as the deadline passes is still on its way: the reading as a whole waits for
    // such answers up to a moment past its deadline, however many it awaits one after another.
    const QDeadlineTimer grace = deadline + kAnswerGraceMs;
    if (!answer.isFinished() && grace.remainingTime() > 0)
        co_await waitForSignal(&answer, &QDBusPendingCallWatcher::finished, std::chrono::milliseconds(grace.remainingTime()));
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

std::optional<QDBusPendingCall> sendTo(QDBusConnection bus, const Object &object, const QString &interface,
                                       const QString &method, const QVariantList &arguments, QDeadlineTimer deadline)
{
    QDBusMessage call = QDBusMessage::createMethodCall(object.bus, object.path, interface, method);
    call.setArguments(arguments);
    return sendWithin(bus, std::move(call), deadline);
}

QCoro::Task<std::optional<QDBusMessage>> askObject(QDBusConnection bus, const Object &object,
                                                   const QString &interface, const QString &method,
                                                   const QVariantList &arguments, QDeadlineTimer deadline)
{
    QDBusMessage call = QDBusMessage::createMethodCall(object.bus, object.path, interface, method);
    call.setArguments(arguments);
    co_return co_await askWithin(bus, call, deadline);
}

// A control as the bus names one: (bus name, object path).
Object objectFrom(const QDBusArgument &argument)
{
    Object object;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> object.bus >> path;
    argument.endStructure();
    object.path = path.path();
    return object;
}

// The controls an answer of GetChildren names (a(so)).
QList<Object> objectsIn(const QDBusMessage &reply)
{
    QList<Object> objects;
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

// The control an answer names by itself ((so)); none when it names none.
std::optional<Object> objectIn(const std::optional<QDBusMessage> &reply)
{
    if (!reply || reply->signature() != QLatin1String("(so)"))
        return std::nullopt;
    const Object object = objectFrom(reply->arguments().constFirst().value<QDBusArgument>());
    if (object.bus.isEmpty() || object.path.isEmpty() || object.path == QLatin1String("/org/a11y/atspi/null"))
        return std::nullopt;
    return object;
}

// Whether the interfaces a control offers (as) include the one named.
bool offers(const QDBusMessage &reply, const QString &interface)
{
    return reply.signature() == QLatin1String("as") && reply.arguments().constFirst().toStringList().contains(interface);
}

// Where the control's caret is, as its Text tells it; none when it does not tell.
QCoro::Task<std::optional<int>> caretOf(QDBusConnection bus, Object control, QDeadlineTimer deadline)
{
    // Named: g++ 12 destroys a temporary passed to a coroutine inside co_await twice.
    const std::optional<QDBusPendingCall> call = propertyCall(bus, control, kText, kCaretOffset, deadline);
    co_return numberProperty(co_await answerOf(call, deadline));
}

QCoro::Task<> pause(std::chrono::milliseconds length)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(length);
    co_await waitForSignal(&timer, &QTimer::timeout, length + std::chrono::milliseconds(100));
}

QVariantList noArguments()
{
    return {};
}

QVariantList oneNumber(int number)
{
    QVariantList arguments;
    arguments << number;
    return arguments;
}

QVariantList twoNumbers(int first, int second)
{
    QVariantList arguments;
    arguments << first << second;
    return arguments;
}

} // namespace vantrel::platform::atspi
