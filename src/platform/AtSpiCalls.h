#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QVariantList>

#include <QCoroTask>

#include <chrono>
#include <optional>

class QDBusArgument;

// The questions asked of applications on the accessibility bus (org.a11y.atspi), each within what
// is left of one deadline, and the names and numbers the bus uses.
namespace vantrel::platform::atspi {

inline const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
inline const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
inline const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
inline const QString kText = QStringLiteral("org.a11y.atspi.Text");
inline const QString kHypertext = QStringLiteral("org.a11y.atspi.Hypertext");
inline const QString kHyperlink = QStringLiteral("org.a11y.atspi.Hyperlink");
inline const QString kGetInterfaces = QStringLiteral("GetInterfaces");
inline const QString kGetChildAtIndex = QStringLiteral("GetChildAtIndex");
inline const QString kGetLinkIndex = QStringLiteral("GetLinkIndex");
inline const QString kGetLink = QStringLiteral("GetLink");
inline const QString kGetObject = QStringLiteral("GetObject");
inline const QString kGetChildren = QStringLiteral("GetChildren");
inline const QString kGetState = QStringLiteral("GetState");
inline const QString kGetRole = QStringLiteral("GetRole");
inline const QString kGetNSelections = QStringLiteral("GetNSelections");
inline const QString kGetSelection = QStringLiteral("GetSelection");
inline const QString kGetText = QStringLiteral("GetText");
inline const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
inline const QString kCaretOffset = QStringLiteral("CaretOffset");
inline const QString kEventObject = QStringLiteral("org.a11y.atspi.Event.Object");
inline const QString kStateChanged = QStringLiteral("StateChanged");
inline const QString kBusDaemon = QStringLiteral("org.freedesktop.DBus");
inline const QString kBusDaemonPath = QStringLiteral("/org/freedesktop/DBus");
inline const QString kProcessOfConnection = QStringLiteral("GetConnectionUnixProcessID");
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
// Where the text holds a part of its own (a link, an image, a field), it stands as this character.
constexpr char16_t kEmbeddedObject = 0xFFFC;

// A control as the bus names one.
struct Object {
    QString bus;
    QString path;
};

// Every question sent on the bus so far, for the log of what a reading cost. Readings take turns.
quint64 questionsSent();

// One call sent, to be answered within what is left of the deadline; none when no time is left.
std::optional<QDBusPendingCall> sendWithin(QDBusConnection bus, QDBusMessage call, QDeadlineTimer deadline);
// The answer to a call sent; none when it failed or came too late.
QCoro::Task<std::optional<QDBusMessage>> answerOf(std::optional<QDBusPendingCall> call, QDeadlineTimer deadline);
// One call, within what is left of the deadline; none when it failed or came too late.
QCoro::Task<std::optional<QDBusMessage>> askWithin(QDBusConnection bus, QDBusMessage call, QDeadlineTimer deadline);
std::optional<QDBusPendingCall> sendTo(QDBusConnection bus, const Object &object, const QString &interface,
                                       const QString &method, const QVariantList &arguments, QDeadlineTimer deadline);
QCoro::Task<std::optional<QDBusMessage>> askObject(QDBusConnection bus, const Object &object, const QString &interface,
                                                   const QString &method, const QVariantList &arguments,
                                                   QDeadlineTimer deadline);

// A control as the bus names one: (bus name, object path).
Object objectFrom(const QDBusArgument &argument);
// The controls an answer of GetChildren names (a(so)).
QList<Object> objectsIn(const QDBusMessage &reply);
// The control an answer names by itself ((so)); none when it names none.
std::optional<Object> objectIn(const std::optional<QDBusMessage> &reply);
bool hasState(const QDBusMessage &reply, int state);
std::optional<uint> roleOf(const std::optional<QDBusMessage> &reply);
// Whether the interfaces a control offers (as) include the one named.
bool offers(const QDBusMessage &reply, const QString &interface);
// A document read for its own sake (a page, a letter): its selection may run from one part to
// another, and then neither it nor any part reports it. An editor's text is no such document.
bool isDocument(uint role);

// Where the control's caret is, as its Text tells it; none when it does not tell.
QCoro::Task<std::optional<int>> caretOf(QDBusConnection bus, Object control, QDeadlineTimer deadline);
QCoro::Task<> pause(std::chrono::milliseconds length);

QVariantList noArguments();
QVariantList oneNumber(int number);
QVariantList twoNumbers(int first, int second);

} // namespace vantrel::platform::atspi
