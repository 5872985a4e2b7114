// What a screen reader hears of the result window, on the desktop's accessibility bus as Orca
// hears it: the answer (or the run's failure) as it arrives while another application keeps the
// keyboard, and every message of the conversation where Tab lands on it once the user goes to
// the window.

#include "AccessibilityBusListener.h"
#include "StandInGeneration.h"
#include "TextActionRig.h"
#include "WaitUntil.h"

#include "platform/fake/FakeHotKeyCenter.h"
#include "platform/fake/FakeKeyPoster.h"
#include "platform/fake/FakePasteboard.h"
#include "ui/design/LoadingOverlay.h"
#include "ui/result/AIResultWindow.h"
#include "ui/result/AIResultWindowController.h"
#include "ui/result/FocusableTextField.h"
#include "ui/result/NonActivatingWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

constexpr quint32 cmd = 256;
constexpr quint32 K = 40;

const QString kTitle = QStringLiteral("Fix grammar");
const QString kShort = QStringLiteral("The tidied paragraph.");
// Four sentences in one paragraph, well over the bound of what an announcement says.
const QString kFirstSentences = QStringLiteral(
    "They're going to the meeting tomorrow, and they want the slides ready by noon. The figures for the third "
    "quarter came in later than planned, so the summary on page two still shows the old forecast.");
const QString kLong = kFirstSentences
    + QStringLiteral(" Please check the chart on page four before you send it on, because its scale changed when the new "
                     "data arrived last week. Everything else reads well and needs no change.");
const QString kLines = QStringLiteral("Changes:\n\n- \"their\" → \"they're\"\n- \"tomorow\" → \"tomorrow\"\n");

// The text actions as the application wires them, the result window opened by a popup run of
// "Fix grammar" while the user works in an application of their own that keeps the keyboard.
struct Desk : TextActionRig {
    QWidget front;
    QLineEdit *field = new QLineEdit(&front);

    Desk()
    {
        world().keyPoster()->onCopy = [this] { world().pasteboard()->setText(QStringLiteral("the selected words")); };
        add(kTitle, QStringLiteral("⌘+K"));
        front.setWindowTitle(QStringLiteral("Front"));
        (new QVBoxLayout(&front))->addWidget(field);
        field->setText(QStringLiteral("the selected words"));
    }
    StandInGeneration &generation() { return world().backend().module<StandInGeneration>(); }
    // Gives the front application the keyboard, runs the shortcut and waits for its outcome in the
    // window; the window, or null.
    AIResultWindowController *run()
    {
        if (!registerAll())
            return nullptr;
        front.show();
        front.activateWindow();
        if (!QTest::qWaitForWindowActive(&front))
            return nullptr;
        field->setFocus();
        if (!world().hotKeys()->press(K, cmd) || !waitUntil([this] { return window(); }))
            return nullptr;
        AIResultWindowController *opened = window();
        if (!waitUntil([opened] { return !opened->content()->firstAnswer().isEmpty(); }, 10000))
            return nullptr;
        return opened;
    }
};

bool isNotification(const AccessibilityBusEvent &event)
{
    return event.kind == QLatin1String("object:state-changed:showing") && event.role == QLatin1String("notification");
}

} // namespace

class ResultWindowReaderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init() { m_listener.clear(); }
    void arrivalIsHeardOnce_data();
    void arrivalIsHeardOnce();
    void everyMessageIsReadWhereTabLands_data();
    void everyMessageIsReadWhereTabLands();

private:
    // Passes `ok` on; when it fails, writes down all the bus carried (QTest cuts long messages).
    bool logged(bool ok) const;

    AccessibilityBusListener m_listener;
};

bool ResultWindowReaderTest::logged(bool ok) const
{
    if (!ok)
        std::fprintf(stderr, "The accessibility bus carried:\n%s\n", qPrintable(m_listener.describe()));
    return ok;
}

void ResultWindowReaderTest::initTestCase()
{
    const QString failure = m_listener.join();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void ResultWindowReaderTest::arrivalIsHeardOnce_data()
{
    QTest::addColumn<QString>("answer"); // what the stand-in generates
    QTest::addColumn<int>("status");     // the generation's failure, or 0
    QTest::addColumn<QString>("said");

    QTest::newRow("answer") << kShort << 0 << kTitle + ": " + kShort;
    // Its first sentences, up to a bound: what came back, not a minute of speech.
    QTest::newRow("long answer") << kLong << 0 << kTitle + ": " + kFirstSentences + " …";
    // The whole answer, not its first line alone.
    QTest::newRow("answer of several lines")
        << kLines << 0 << kTitle + ": Changes: - \"their\" → \"they're\" - \"tomorow\" → \"tomorrow\"";
    QTest::newRow("failed run") << QString() << 500 << kTitle + ": Generation failed: Server error: 500";
    // Our own notice is read by its words, not by the marks that format it.
    QTest::newRow("update required")
        << QString() << 426
        << kTitle + ": 🚀 Vantrel Update Required Your current version is no longer supported. Please download the "
                    "latest version to continue using Vantrel's AI features. Download Latest Version This ensures "
                    "you have the latest security updates and new features.";
}

void ResultWindowReaderTest::arrivalIsHeardOnce()
{
    QFETCH(QString, answer);
    QFETCH(int, status);
    QFETCH(QString, said);

    Desk desk;
    if (status)
        desk.world().backend().overrideRoute("POST", "/v2/ai/generate", RouteOverride{.status = status});
    else
        desk.generation().textOverride = answer;
    m_listener.clear();
    AIResultWindowController *window = desk.run();
    QVERIFY2(window, "the run's outcome did not reach the window");

    const auto heard = m_listener.waitFor([&](const AccessibilityBusEvent &event) {
        return isNotification(event) && event.detail1 == 1 && event.name == said;
    });
    m_listener.settle();
    QVERIFY2(logged(heard.has_value()), qPrintable(QStringLiteral("not heard: \"%1\"").arg(said)));
    // Said once, and nothing said after it takes it back ("generating" once the answer is there).
    QStringList notifications;
    for (const AccessibilityBusEvent &event : m_listener.spoken())
        if (isNotification(event))
            notifications << event.name;
    QVERIFY2(logged(notifications.count(said) == 1 && notifications.last() == said), qPrintable(notifications.join('\n')));
    // The user's application keeps the keyboard.
    QCOMPARE(QApplication::activeWindow(), &desk.front);
    QCOMPARE(QApplication::focusWidget(), desk.field);
    QVERIFY(window->window()->isVisible());
}

void ResultWindowReaderTest::everyMessageIsReadWhereTabLands_data()
{
    QTest::addColumn<QString>("followUp"); // sent once the answer is there, or none
    QTest::addColumn<int>("status");       // the popup run's failure, or 0
    QTest::addColumn<QStringList>("cycle"); // what is read at each Tab stop, from the close button round
    QTest::addColumn<QStringList>("speakers"); // the description of each message read

    const QString reply = QStringLiteral("A shorter one.");
    QTest::newRow("answer") << QString() << 0
                            << QStringList{"Close", "Conversation", kShort, "Follow-up message", "Copy Response", "Done"}
                            << QStringList{"AI Response"};
    QTest::newRow("follow-up") << QStringLiteral("shorter") << 0
                               << QStringList{"Close", "Conversation", kShort, "shorter", reply, "Follow-up message",
                                              "Copy Response", "Done"}
                               << QStringList{"AI Response", "You", "AI"};
    // Nothing to continue from: the failure is read, and the window's way out.
    QTest::newRow("failed run") << QString() << 500
                                << QStringList{"Close", "Conversation", "Generation failed: Server error: 500",
                                               "Done"}
                                << QStringList{"Error"};
}

void ResultWindowReaderTest::everyMessageIsReadWhereTabLands()
{
    QFETCH(QString, followUp);
    QFETCH(int, status);
    QFETCH(QStringList, cycle);
    QFETCH(QStringList, speakers);

    Desk desk;
    if (status)
        desk.world().backend().overrideRoute("POST", "/v2/ai/generate", RouteOverride{.status = status});
    else
        desk.generation().textOverride = kShort;
    AIResultWindowController *window = desk.run();
    QVERIFY2(window, "the run's outcome did not reach the window");
    AIResultWindow *content = window->content();
    if (!followUp.isEmpty()) {
        desk.generation().textOverride = QStringLiteral("A shorter one.");
        content->inputField()->setPlainText(followUp);
        content->send();
        QVERIFY(waitUntil([&] { return !content->isGenerating() && content->conversationHistory().size() == 2; }, 10000));
    }

    // The loading overlay has gone with the run's loading state.
    QVERIFY(waitUntil([&] { return !content->loadingOverlay() || !content->loadingOverlay()->isVisible(); }));
    // The user goes to the window (Alt+Tab) and walks it with Tab.
    m_listener.settle();
    m_listener.clear();
    window->window()->makeKeyAndOrderFront();
    QVERIFY(QTest::qWaitForWindowActive(window->window()));
    // Where the window puts the focus is heard first: the walk counts from there.
    const QString start = QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name);
    QVERIFY2(logged(m_listener
                        .waitFor([&](const AccessibilityBusEvent &event) {
                            return event.kind == QLatin1String("object:state-changed:focused") && event.detail1 == 1
                                   && event.name == start;
                        })
                        .has_value()),
             qPrintable(start));
    m_listener.clear();
    auto focused = [&] {
        QList<AccessibilityBusEvent> out;
        for (const AccessibilityBusEvent &event : m_listener.spoken())
            if (event.kind == QLatin1String("object:state-changed:focused"))
                out << event;
        return out;
    };
    for (int press = 0; press < cycle.size(); ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const bool heard = waitUntil([&] {
            m_listener.settle(std::chrono::milliseconds(50));
            return focused().size() == press + 1;
        });
        QVERIFY2(logged(heard), qPrintable(QStringLiteral("Tab %1 was not heard").arg(press + 1)));
    }
    const QList<AccessibilityBusEvent> stops = focused();
    QStringList read;
    for (const AccessibilityBusEvent &stop : stops)
        read << stop.name;
    // From the close button round, as the window is drawn.
    const qsizetype close = read.indexOf(QStringLiteral("Close"));
    QVERIFY2(close >= 0, qPrintable(read.join(" → ")));
    const QList<AccessibilityBusEvent> round = stops.mid(close) + stops.mid(0, close);
    QStringList rotated;
    QStringList described;
    for (const AccessibilityBusEvent &stop : round) {
        rotated << stop.name;
        // A message is a label named by its text, which Orca reads where the focus lands, and
        // says who speaks.
        if (stop.role == QLatin1String("label"))
            described << stop.description;
    }
    logged(rotated == cycle);
    QCOMPARE(rotated, cycle);
    QCOMPARE(described, speakers);
}

int main(int argc, char **argv)
{
    // Qt's bridge serves the bus only while its status says a reader is on; Orca turns that on,
    // and without one the test does.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    ResultWindowReaderTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_x11_result_window_reader.moc"
