#include "core/platform/AccessibleSelection.h"
#include "platform/AtSpiScreenReaderPresence.h"
#include "platform/AtSpiSelectedText.h"
#include "TestEnvironment.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QHash>
#include <QTest>

#include <chrono>
#include <optional>

using namespace vantrel;
using namespace std::chrono_literals;
using platform::SelectionReading;
using Kind = SelectionReading::Kind;

namespace {

// A control as the bus names it: (bus name, object path).
struct ObjectReference {
    QString bus;
    QDBusObjectPath path;
};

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

Q_DECLARE_METATYPE(ObjectReference)

namespace {

// Roles and state bits as the bus numbers them.
constexpr uint kFrame = 23;
constexpr uint kPasswordText = 40;
constexpr uint kParagraph = 73;
constexpr uint kEntry = 79;
constexpr uint kPushButton = 43;
constexpr uint kDocumentWeb = 95;
constexpr int kActive = 1;
constexpr int kEditable = 7;
constexpr int kFocused = 12;
constexpr int kShowing = 25;

struct Control;
using Tree = QHash<QString, Control>;

struct Control {
    Control() = default;
    Control(uint role, QList<int> states, QStringList children, std::optional<QString> text,
            std::optional<std::pair<int, int>> selection, std::optional<int> caret = std::nullopt)
        : role(role)
        , states(std::move(states))
        , children(std::move(children))
        , text(std::move(text))
        , selection(selection)
        , caret(caret)
    {
    }

    uint role = 0;
    QList<int> states;
    QStringList children;               // paths
    std::optional<QString> text;        // offers Text
    std::optional<std::pair<int, int>> selection;
    std::optional<int> caret;           // tells where its caret is
};

// An application on the accessibility bus as a toolkit serves one, with the tree a test gives:
// it embeds itself in the registry and answers what a screen reader asks of its controls.
class StandInApplication : public QDBusVirtualObject
{
public:
    static constexpr const char *kRoot = "/org/a11y/atspi/accessible/root";

    explicit StandInApplication(QHash<QString, Control> tree)
        : m_tree(std::move(tree))
    {
    }
    ~StandInApplication() override
    {
        if (m_connected)
            QDBusConnection::disconnectFromBus(kConnection);
    }

    bool embed(const QString &address)
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, kConnection);
        if (!bus.isConnected()
            || !bus.registerVirtualObject("/org/a11y/atspi/accessible", this, QDBusConnection::SubPath))
            return false;
        m_connected = true;
        QDBusMessage embed = QDBusMessage::createMethodCall("org.a11y.atspi.Registry", kRoot, "org.a11y.atspi.Socket",
                                                            "Embed");
        embed << QVariant::fromValue(ObjectReference{bus.baseService(), QDBusObjectPath(kRoot)});
        const QDBusMessage reply = bus.call(embed, QDBus::Block, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            qWarning("the registry refused the application: %s", qPrintable(reply.errorMessage()));
        return reply.type() == QDBusMessage::ReplyMessage;
    }
    int asked() const { return m_asked; }
    // How often the control's role was asked for.
    int rolesAsked(const QString &control) const { return m_rolesAsked.value(control); }

    // The control gained the focus: told as a toolkit tells it to whoever listens.
    bool tellFocus(const QString &control)
    {
        QDBusMessage event = QDBusMessage::createSignal(control, "org.a11y.atspi.Event.Object", "StateChanged");
        event << QStringLiteral("focused") << 1 << 0 << QVariant::fromValue(QDBusVariant(0)) << QVariantMap();
        return QDBusConnection(kConnection).send(event);
    }

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        ++m_asked;
        const auto control = m_tree.constFind(message.path());
        QDBusConnection bus(connection);
        if (control == m_tree.constEnd()) {
            bus.send(message.createErrorReply(QDBusError::UnknownObject, message.path()));
            return true;
        }
        const QString member = message.member();
        QVariantList answer;
        if (message.interface() == QLatin1String("org.a11y.atspi.Accessible")) {
            if (member == QLatin1String("GetChildren")) {
                QList<ObjectReference> children;
                for (const QString &child : control->children)
                    children.append({bus.baseService(), QDBusObjectPath(child)});
                answer << QVariant::fromValue(children);
            } else if (member == QLatin1String("GetState")) {
                QList<uint> words{0, 0};
                for (int state : control->states)
                    words[state / 32] |= 1u << (state % 32);
                answer << QVariant::fromValue(words);
            } else if (member == QLatin1String("GetRole")) {
                ++m_rolesAsked[message.path()];
                answer << control->role;
            }
        } else if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && control->text
                   && control->caret && message.arguments().value(0) == QLatin1String("org.a11y.atspi.Text")
                   && message.arguments().value(1) == QLatin1String("CaretOffset")) {
            answer << QVariant::fromValue(QDBusVariant(*control->caret));
        } else if (message.interface() == QLatin1String("org.a11y.atspi.Text") && control->text) {
            if (member == QLatin1String("GetNSelections")) {
                answer << (control->selection ? 1 : 0);
            } else if (member == QLatin1String("GetSelection") && control->selection) {
                answer << control->selection->first << control->selection->second;
            } else if (member == QLatin1String("GetText")) {
                const int from = message.arguments().value(0).toInt();
                const int to = message.arguments().value(1).toInt();
                answer << control->text->mid(from, to - from);
            }
        }
        bus.send(answer.isEmpty() ? message.createErrorReply(QDBusError::UnknownMethod, member)
                                  : message.createReply(answer));
        return true;
    }

private:
    static constexpr const char *kConnection = "stand-in application";
    QHash<QString, Control> m_tree;
    bool m_connected = false;
    int m_asked = 0;
    QHash<QString, int> m_rolesAsked;
};

QString path(const QString &name)
{
    return QStringLiteral("/org/a11y/atspi/accessible/") + name;
}

// An application with one window holding the given controls under its root; the first named
// control holds the others.
QHash<QString, Control> oneWindow(const QList<std::pair<QString, Control>> &controls)
{
    QHash<QString, Control> tree;
    tree.insert(StandInApplication::kRoot, Control{0, {}, {path("window")}, {}, {}});
    tree.insert(path("window"), Control{kFrame, {kActive, kShowing}, {path(controls.constFirst().first)}, {}, {}});
    for (const auto &[name, control] : controls)
        tree.insert(path(name), control);
    return tree;
}

} // namespace

Q_DECLARE_METATYPE(Control)
Q_DECLARE_METATYPE(SelectionReading)

class AccessibleSelectionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qDBusRegisterMetaType<ObjectReference>();
        qDBusRegisterMetaType<QList<ObjectReference>>();
    }
    void whatTheFocusedControlTells_data();
    void whatTheFocusedControlTells();
    void theActiveWindowIsSearchedFirst();
    void theControlThatHadTheFocus_data();
    void theControlThatHadTheFocus();
};

void AccessibleSelectionTest::whatTheFocusedControlTells_data()
{
    QTest::addColumn<Tree>("tree");
    QTest::addColumn<SelectionReading>("reading");
    const QString paragraphText = "The quarterly report is late.";
    const QString embedded(QChar(0xFFFC));
    // A page selected whole (Ctrl+A, or from one paragraph into the next): the document offers
    // its text, and neither it nor any paragraph reports a selection.
    QTest::newRow("page selected across its paragraphs")
        << oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {path("p1"), path("p2")}, embedded + embedded, {}}},
                      {"p1", Control{kParagraph, {kShowing}, {}, paragraphText, {}}},
                      {"p2", Control{kParagraph, {kShowing}, {}, paragraphText, {}}}})
        << SelectionReading{};
    // The caret moved after Ctrl+A (a reader's browse mode, Escape, a click): the page tells where
    // its caret is, and its selection that follows the mouse is an older one.
    QTest::newRow("page whose selection was cleared")
        << oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {path("p1"), path("p2")}, embedded + embedded, {}, 0}},
                      {"p1", Control{kParagraph, {kShowing}, {}, paragraphText, {}, 12}},
                      {"p2", Control{kParagraph, {kShowing}, {}, paragraphText, {}, -1}}})
        << SelectionReading{Kind::NothingSelected, {}};
    QTest::newRow("page selected whole, no caret anywhere")
        << oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {path("p1")}, embedded, {}, -1}},
                      {"p1", Control{kParagraph, {kShowing}, {}, paragraphText, {}, -1}}})
        << SelectionReading{};
    // A button, a terminal's drawing: no text of its own tells what is selected around it.
    QTest::newRow("a control without text") << oneWindow({{"button", Control{kPushButton, {kFocused, kShowing}, {}, {}, {}}}})
                                            << SelectionReading{};
    QTest::newRow("a word in a paragraph of the page")
        << oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {path("p1")}, embedded, {}}},
                      {"p1", Control{kParagraph, {kShowing}, {}, paragraphText, std::pair{4, 13}}}})
        << SelectionReading{Kind::Selected, "quarterly"};
    // A text field tells its own selection: the user cleared it.
    QTest::newRow("text field, selection cleared")
        << oneWindow({{"field", Control{kEntry, {kFocused, kShowing, kEditable}, {}, paragraphText, {}}}})
        << SelectionReading{Kind::NothingSelected, {}};
    QTest::newRow("text field, a word selected")
        << oneWindow({{"field", Control{kEntry, {kFocused, kShowing, kEditable}, {}, paragraphText, std::pair{24, 28}}}})
        << SelectionReading{Kind::Selected, "late"};
    // A password field's mask is no selection, and neither is its content.
    QTest::newRow("password field, all selected")
        << oneWindow({{"password", Control{kPasswordText, {kFocused, kShowing, kEditable}, {},
                                           QString(14, QChar(0x25CF)), std::pair{0, 14}}}})
        << SelectionReading{Kind::Withheld, {}};
}

// The address of the session's accessibility bus, from its launcher.
QString accessibilityBus()
{
    QDBusMessage ask = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    const QDBusMessage address = QDBusConnection::sessionBus().call(ask, QDBus::Block, 10000);
    return address.arguments().value(0).toString();
}

// What the reader's side reads of the application's focused control, the application on the bus
// and embedded in the registry; nothing when either step failed.
std::optional<SelectionReading> readFrom(StandInApplication &application)
{
    platform::AtSpiScreenReaderPresence presence;
    if (!testing::waitUntil([&] { return !presence.busConnectionName().isEmpty(); }, 10000)) {
        qWarning("the accessibility bus was not joined");
        return std::nullopt;
    }
    if (!application.embed(accessibilityBus()))
        return std::nullopt;
    platform::AtSpiSelectedText selected(&presence);
    return testing::await(selected.selectedText(QCoreApplication::applicationPid(), 2000ms));
}

// What the front application's focused control says of its selection.
void AccessibleSelectionTest::whatTheFocusedControlTells()
{
    QFETCH(Tree, tree);
    QFETCH(SelectionReading, reading);
    StandInApplication application(tree);
    const std::optional<SelectionReading> got = readFrom(application);
    QVERIFY(got);
    const SelectionReading &read = *got;
    QCOMPARE(int(read.kind), int(reading.kind));
    QCOMPARE(read.text, reading.text);
}

// The focus is in the active window: another window of the application, however full of
// controls and first in its tree, does not spend the search before it.
void AccessibleSelectionTest::theActiveWindowIsSearchedFirst()
{
    QHash<QString, Control> tree;
    tree.insert(StandInApplication::kRoot, Control{0, {}, {path("toolbox"), path("editor")}, {}, {}});
    QStringList buttons;
    for (int i = 0; i < 500; ++i) {
        buttons.append(path(QStringLiteral("button%1").arg(i)));
        tree.insert(buttons.constLast(), Control{kPushButton, {kShowing}, {}, {}, {}});
    }
    tree.insert(path("toolbox"), Control{kFrame, {kShowing}, buttons, {}, {}});
    tree.insert(path("editor"), Control{kFrame, {kActive, kShowing}, {path("field")}, {}, {}});
    tree.insert(path("field"), Control{kEntry, {kFocused, kShowing, kEditable}, {}, "words in the editor", std::pair{0, 5}});
    StandInApplication application(tree);
    const std::optional<SelectionReading> got = readFrom(application);
    QVERIFY(got);
    const SelectionReading &read = *got;
    QCOMPARE(int(read.kind), int(Kind::Selected));
    QCOMPARE(read.text, QString("words"));
    // The other window's controls were not walked.
    QVERIFY2(application.asked() < 20, qPrintable(QString::number(application.asked())));
}

void AccessibleSelectionTest::theControlThatHadTheFocus_data()
{
    QTest::addColumn<QStringList>("focusGains"); // told in this order
    QTest::addColumn<SelectionReading>("reading");
    QTest::addColumn<int>("passwordSpans");      // how many spans in a password field the reading holds
    QTest::addColumn<bool>("lastSpanOpen");      // the password field has the focus still
    QTest::newRow("a text field") << QStringList{"field"} << SelectionReading{Kind::Selected, "words"} << 0 << false;
    QTest::newRow("a password field") << QStringList{"password"} << SelectionReading{Kind::Withheld, {}} << 1 << true;
    QTest::newRow("a text field after the password field")
        << QStringList{"password", "field"} << SelectionReading{Kind::Selected, "words"} << 1 << false;
    // Told last: the field with the focus before the keys took it, not the one before that.
    QTest::newRow("the password field after a text field")
        << QStringList{"field", "password"} << SelectionReading{Kind::Withheld, {}} << 1 << true;
}

// While the shortcut's keys hold the keyboard, GTK takes the focus off its control (and its window
// is no longer active): the control the application told last is read, and every password field
// that had the focus goes with the reading.
void AccessibleSelectionTest::theControlThatHadTheFocus()
{
    QFETCH(QStringList, focusGains);
    QFETCH(SelectionReading, reading);
    QFETCH(int, passwordSpans);
    QFETCH(bool, lastSpanOpen);
    QHash<QString, Control> tree;
    tree.insert(StandInApplication::kRoot, Control{0, {}, {path("window")}, {}, {}});
    tree.insert(path("window"), Control{kFrame, {kShowing}, {path("field"), path("password")}, {}, {}});
    tree.insert(path("field"), Control{kEntry, {kShowing, kEditable}, {}, "words in the field", std::pair{0, 5}});
    tree.insert(path("password"), Control{kPasswordText, {kShowing, kEditable}, {}, QString(9, QChar(0x25CF)), std::pair{0, 9}});
    StandInApplication application(tree);
    platform::AtSpiScreenReaderPresence presence;
    QVERIFY(testing::waitUntil([&] { return !presence.busConnectionName().isEmpty(); }, 10000));
    QVERIFY(application.embed(accessibilityBus()));
    platform::AtSpiSelectedText selected(&presence);
    // The role of each control that gains the focus is asked at once: the gain has been heard.
    for (const QString &control : focusGains) {
        const int before = application.rolesAsked(path(control));
        QVERIFY(application.tellFocus(path(control)));
        QVERIFY(testing::waitUntil([&] { return application.rolesAsked(path(control)) > before; }, 10000));
    }
    const SelectionReading got = testing::await(selected.selectedText(QCoreApplication::applicationPid(), 2000ms));
    QCOMPARE(int(got.kind), int(reading.kind));
    QCOMPARE(got.text, reading.text);
    QCOMPARE(got.passwordFocus.size(), passwordSpans);
    if (passwordSpans > 0) {
        QVERIFY(got.passwordFocus.constLast().first <= std::chrono::steady_clock::now());
        QCOMPARE(got.passwordFocus.constLast().second == SelectionReading::Moment::max(), lastSpanOpen);
    }
}

QTEST_GUILESS_MAIN(AccessibleSelectionTest)
#include "tst_x11_accessible_selection.moc"
