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
#include "platform/QtAccessibilitySwitch.h"
#include "ui/design/LoadingOverlay.h"
#include "ui/result/AIResultWindow.h"
#include "ui/result/AIResultWindowController.h"
#include "ui/result/FocusableTextField.h"
#include "ui/design/MessageText.h"
#include "ui/result/TranscriptEntry.h"
#include "ui/result/NonActivatingWindow.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QDBusMessage>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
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

const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
// AT-SPI's boundaries, as a reader asks for a word or a line.
constexpr int wordStart = 1;
constexpr int sentenceStart = 3;
constexpr int lineStart = 5;
// AT-SPI's states, as bits of GetState's two words.
constexpr int editableState = 7;
constexpr int readOnlyState = 43;

struct Piece {
    QString text;
    int start = -1;
    int end = -1;
};

// GetTextAtOffset's answer: the piece of text and where it starts and ends.
Piece pieceAt(AccessibilityBusListener &bus, const AccessibilityBusEvent &source, int offset, int boundary)
{
    const QDBusMessage answer = bus.call(source, textInterface, QStringLiteral("GetTextAtOffset"),
                                         {offset, quint32(boundary)});
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().size() < 3)
        return {};
    return {answer.arguments().at(0).toString(), answer.arguments().at(1).toInt(), answer.arguments().at(2).toInt()};
}

// A key pressed and let go in the control that has the keyboard.
void press(QWidget *control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(control, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(control, &up);
}

int caretOf(AccessibilityBusListener &bus, const AccessibilityBusEvent &source)
{
    const QDBusMessage answer = bus.call(source, textInterface, QStringLiteral("GetCaretOffset"));
    if (answer.type() != QDBusMessage::ReplyMessage)
        return -1;
    // Qt's bridge answers this one in a variant.
    const QVariant value = answer.arguments().value(0);
    return value.canConvert<QDBusVariant>() ? qvariant_cast<QDBusVariant>(value).variant().toInt() : value.toInt();
}

bool hasState(AccessibilityBusListener &bus, const AccessibilityBusEvent &source, int state)
{
    const QDBusMessage answer =
        bus.call(source, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
    if (answer.type() != QDBusMessage::ReplyMessage)
        return false;
    QList<quint32> words;
    const QDBusArgument argument = answer.arguments().value(0).value<QDBusArgument>();
    argument >> words;
    return words.size() == 2 && (words.at(state / 32) & (1u << (state % 32)));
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
    void aNoticeReadLateStillHasItsWords();
    void aMessageReadsAsText_data();
    void aMessageReadsAsText();
    void anArrivalLeavesTheFocusWhereTheReaderIs_data();
    void anArrivalLeavesTheFocusWhereTheReaderIs();

private:
    // Gives `control` the keyboard as Tab does and waits until the bus said so; that event.
    std::optional<AccessibilityBusEvent> focusAndHear(QWidget *control);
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
    QTest::addColumn<QStringList>("cycle"); // the name read at each Tab stop, from the close button round
    QTest::addColumn<QStringList>("texts"); // the text each message offers there

    const QString reply = QStringLiteral("A shorter one.");
    // A message is named by who speaks; its text is read from the caret on, not as its name.
    QTest::newRow("answer") << QString() << 0
                            << QStringList{"Close", "Conversation", "AI Response", "Follow-up message", "Copy Response", "Done"}
                            << QStringList{kShort};
    QTest::newRow("follow-up") << QStringLiteral("shorter") << 0
                               << QStringList{"Close", "Conversation", "AI Response", "You", "AI", "Follow-up message",
                                              "Copy Response", "Done"}
                               << QStringList{kShort, "shorter", reply};
    // Nothing to continue from: the failure is read, and the window's way out.
    QTest::newRow("failed run") << QString() << 500 << QStringList{"Close", "Conversation", "Error", "Done"}
                                << QStringList{"Generation failed: Server error: 500"};
}

void ResultWindowReaderTest::everyMessageIsReadWhereTabLands()
{
    QFETCH(QString, followUp);
    QFETCH(int, status);
    QFETCH(QStringList, cycle);
    QFETCH(QStringList, texts);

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
    QStringList offered;
    for (const AccessibilityBusEvent &stop : round) {
        rotated << stop.name;
        if (stop.role == QLatin1String("text") && stop.name != QLatin1String("Follow-up message"))
            offered << m_listener.call(stop, textInterface, QStringLiteral("GetText"), {0, -1}).arguments().value(0).toString();
    }
    logged(rotated == cycle);
    QCOMPARE(rotated, cycle);
    QCOMPARE(offered, texts);
}

// A reader comes to each event when it is done speaking the one before: the "being written" notice
// that the answer replaced a moment later is still read with its words.
void ResultWindowReaderTest::aNoticeReadLateStillHasItsWords()
{
    Desk desk;
    desk.generation().textOverride = kShort;
    m_listener.setQuestionDelay(std::chrono::milliseconds(800));
    m_listener.clear();
    AIResultWindowController *window = desk.run();
    QVERIFY2(window, "the run's outcome did not reach the window");
    const QString said = kTitle + ": " + kShort;
    const auto heard = m_listener.waitFor([&](const AccessibilityBusEvent &event) {
        return isNotification(event) && event.detail1 == 1 && event.name == said;
    });
    m_listener.settle();
    m_listener.setQuestionDelay(std::chrono::milliseconds(0));
    QVERIFY2(logged(heard.has_value()), qPrintable(QStringLiteral("not heard: \"%1\"").arg(said)));
    // Every notice heard says something: none was gone, or nameless, by the time it was read.
    QStringList notices;
    for (const AccessibilityBusEvent &event : m_listener.events()) {
        if (event.kind != QLatin1String("object:state-changed:showing") || event.detail1 != 1)
            continue;
        if (event.role == QLatin1String("notification") && (event.gone || event.name.isEmpty()))
            QVERIFY2(logged(false), "a notice was read without words");
        if (event.role == QLatin1String("notification"))
            notices << event.name;
    }
    QCOMPARE(notices, (QStringList{kTitle + QStringLiteral(": Generating response..."), said}));
}

std::optional<AccessibilityBusEvent> ResultWindowReaderTest::focusAndHear(QWidget *control)
{
    m_listener.settle();
    m_listener.clear();
    control->setFocus(Qt::TabFocusReason);
    const QString name = QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
    auto heard = m_listener.waitFor([&](const AccessibilityBusEvent &event) {
        return event.kind == QLatin1String("object:state-changed:focused") && event.detail1 == 1 && event.name == name;
    });
    m_listener.settle();
    return heard;
}

void ResultWindowReaderTest::aMessageReadsAsText_data()
{
    QTest::addColumn<QString>("answer");     // what the popup run gives
    QTest::addColumn<int>("status");         // the run's failure, or 0
    QTest::addColumn<QString>("followUp");   // sent once the answer is there, or none
    QTest::addColumn<int>("message");        // which message is read
    QTest::addColumn<QString>("speaker");    // its name
    QTest::addColumn<QString>("text");       // all it offers
    QTest::addColumn<QString>("selected");   // Ctrl+Shift+Right from its start selects this
    QTest::addColumn<QString>("firstWord");  // the word read at its start (with what follows it up to the next word)
    QTest::addColumn<QStringList>("lines");  // its lines as drawn, or empty: wrapped, at least three

    QTest::newRow("long answer, wrapped") << kLong << 0 << QString() << 0 << "AI Response" << kLong << "They" << "They're"
                                          << QStringList();
    QTest::newRow("answer of several lines")
        << kLines << 0 << QString() << 0 << "AI Response" << kLines << "Changes" << "Changes"
        << QStringList{"Changes:\n", "\n", "- \"their\" → \"they're\"\n", "- \"tomorow\" → \"tomorrow\"\n"};
    QTest::newRow("your follow-up") << kShort << 0 << QStringLiteral("make it shorter, please") << 1 << "You"
                                    << "make it shorter, please" << "make " << "make" << QStringList{"make it shorter, please"};
    QTest::newRow("failed run") << QString() << 500 << QString() << 0 << "Error"
                                << "Generation failed: Server error: 500" << "Generation " << "Generation"
                                << QStringList{"Generation failed: Server error: 500"};
}

// The message a reader is on offers its text: all of it, the drawn line, the word, the caret
// where the arrows put it and what Shift selected, each move told on the bus as it happens.
void ResultWindowReaderTest::aMessageReadsAsText()
{
    QFETCH(QString, answer);
    QFETCH(int, status);
    QFETCH(QString, followUp);
    QFETCH(int, message);
    QFETCH(QString, speaker);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(QString, firstWord);
    QFETCH(QStringList, lines);

    Desk desk;
    if (status)
        desk.world().backend().overrideRoute("POST", "/v2/ai/generate", RouteOverride{.status = status});
    else
        desk.generation().textOverride = answer;
    AIResultWindowController *window = desk.run();
    QVERIFY2(window, "the run's outcome did not reach the window");
    AIResultWindow *content = window->content();
    if (!followUp.isEmpty()) {
        content->inputField()->setPlainText(followUp);
        content->send();
        QVERIFY(waitUntil([&] { return !content->isGenerating() && content->conversationHistory().size() == 2; }, 10000));
    }
    window->window()->makeKeyAndOrderFront();
    QVERIFY(QTest::qWaitForWindowActive(window->window()));
    QWidget *shown = content->entries().at(message)->textView();
    QVERIFY(shown);
    const auto focused = focusAndHear(shown);
    QVERIFY2(logged(focused.has_value()), "the message's focus was not heard");
    const AccessibilityBusEvent source = *focused;
    // Named by who speaks, not by its whole text; read-only text.
    QCOMPARE(source.name, speaker);
    QCOMPARE(source.role, QStringLiteral("text"));
    QVERIFY(!hasState(m_listener, source, editableState));
    QVERIFY(hasState(m_listener, source, readOnlyState));

    const QDBusMessage whole = m_listener.call(source, textInterface, QStringLiteral("GetText"), {0, -1});
    QVERIFY2(whole.type() == QDBusMessage::ReplyMessage, qPrintable(whole.errorMessage()));
    QCOMPARE(whole.arguments().value(0).toString(), text);

    // The lines as drawn, one after another, are the whole text.
    QList<Piece> drawn;
    for (int offset = 0; offset < text.size() && drawn.size() < 50;) {
        const Piece line = pieceAt(m_listener, source, offset, lineStart);
        QVERIFY2(line.start == offset && line.end > offset,
                 qPrintable(QStringLiteral("line at %1: %2..%3").arg(offset).arg(line.start).arg(line.end)));
        drawn << line;
        offset = line.end;
    }
    QStringList read;
    for (const Piece &line : drawn)
        read << line.text;
    QCOMPARE(read.join(QString()), text);
    if (lines.isEmpty())
        QVERIFY2(read.size() >= 3, qPrintable(read.join(QLatin1Char('|'))));
    else
        QCOMPARE(read, lines);

    // The arrows move the caret, and each move is heard where it lands.
    m_listener.clear();
    press(shown, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i)
        press(shown, Qt::Key_Right);
    QVERIFY2(logged(m_listener
                        .waitFor([](const AccessibilityBusEvent &event) {
                            return event.kind == QLatin1String("object:text-caret-moved") && event.detail1 == 3;
                        })
                        .has_value()),
             "the caret's move was not heard");
    QCOMPARE(caretOf(m_listener, source), 3);
    QCOMPARE(pieceAt(m_listener, source, 3, 0).text, text.mid(3, 1));
    if (drawn.size() > 1) {
        // Down goes to the next line drawn, and that line is what is read there.
        press(shown, Qt::Key_Home);
        press(shown, Qt::Key_Down);
        QCOMPARE(caretOf(m_listener, source), drawn.at(1).start);
        QCOMPARE(pieceAt(m_listener, source, drawn.at(1).start, lineStart).text, drawn.at(1).text);
    }

    // Shift selects, and the selection is heard and offered.
    m_listener.settle();
    m_listener.clear();
    press(shown, Qt::Key_Home, Qt::ControlModifier);
    press(shown, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY2(logged(m_listener
                        .waitFor([](const AccessibilityBusEvent &event) {
                            return event.kind == QLatin1String("object:text-selection-changed");
                        })
                        .has_value()),
             "the selection was not heard");
    const QDBusMessage selection = m_listener.call(source, textInterface, QStringLiteral("GetSelection"), {0});
    QVERIFY2(selection.type() == QDBusMessage::ReplyMessage, qPrintable(selection.errorMessage()));
    const int from = selection.arguments().value(0).toInt();
    const int to = selection.arguments().value(1).toInt();
    QCOMPARE(text.mid(from, to - from), selected);
    // A word runs to the next one's start, as in a GTK entry: the word, then no letter or digit.
    const QString wordAtStart = pieceAt(m_listener, source, 0, wordStart).text;
    QVERIFY2(wordAtStart.startsWith(firstWord)
                 && std::none_of(wordAtStart.begin() + firstWord.size(), wordAtStart.end(), [](QChar c) { return c.isLetterOrNumber(); }),
             qPrintable(wordAtStart));
    // At its end, where Ctrl+End puts the caret, the last word and sentence.
    const Piece lastWord = pieceAt(m_listener, source, int(text.size()), wordStart);
    QVERIFY2(lastWord.end == text.size() && !lastWord.text.isEmpty() && text.endsWith(lastWord.text),
             qPrintable(QStringLiteral("\"%1\" %2..%3").arg(lastWord.text).arg(lastWord.start).arg(lastWord.end)));
    QVERIFY(!pieceAt(m_listener, source, int(text.size()), sentenceStart).text.isEmpty());
}

void ResultWindowReaderTest::anArrivalLeavesTheFocusWhereTheReaderIs_data()
{
    QTest::addColumn<QString>("where");   // where the user is while the follow-up is answered
    QTest::addColumn<int>("status");      // the follow-up's failure, or 0
    QTest::addColumn<QString>("said");    // what the notification says of its outcome

    const QString reply = QStringLiteral("A shorter one.");
    QTest::newRow("back on the first answer") << "first answer" << 0 << kTitle + ": " + reply;
    QTest::newRow("on the first answer, the follow-up fails")
        << "first answer" << 500 << kTitle + ": Error: Generation failed: Server error: 500";
    QTest::newRow("on Copy Response") << "Copy Response" << 0 << kTitle + ": " + reply;
    // Return in the field: the field keeps the focus, and no other control is named.
    QTest::newRow("in the field, Return sent it") << "field" << 0 << kTitle + ": " + reply;
}

// An arrival while the user is in the window moves nothing: no focus event on the bus, the
// focus where the user left it, and the notification says what came.
void ResultWindowReaderTest::anArrivalLeavesTheFocusWhereTheReaderIs()
{
    QFETCH(QString, where);
    QFETCH(int, status);
    QFETCH(QString, said);

    Desk desk;
    desk.generation().textOverride = kShort;
    AIResultWindowController *window = desk.run();
    QVERIFY2(window, "the run's outcome did not reach the window");
    AIResultWindow *content = window->content();
    window->window()->makeKeyAndOrderFront();
    QVERIFY(QTest::qWaitForWindowActive(window->window()));
    // The window put the focus in the field for the follow-up.
    QCOMPARE(QApplication::focusWidget(), content->inputField());

    // The follow-up's answer comes late enough for the user to go elsewhere meanwhile.
    desk.generation().textOverride = QStringLiteral("A shorter one.");
    desk.world().backend().overrideRoute(
        "POST", "/v2/ai/generate", RouteOverride{.status = status ? std::optional<int>(status) : std::nullopt, .delayMs = 600});
    content->inputField()->setPlainText(QStringLiteral("shorter"));
    QWidget *stay = content->inputField();
    if (where == QLatin1String("field")) {
        // Everything sent so far (the window's activation, the field's focus) is heard before the
        // count starts, not after it.
        QVERIFY(m_listener.catchUp());
        m_listener.clear();
        press(content->inputField(), Qt::Key_Return);
        QVERIFY(content->isGenerating());
    } else {
        content->send();
        QVERIFY(content->isGenerating());
        stay = where == QLatin1String("first answer") ? static_cast<QWidget *>(content->entries().first()->textView())
                                                      : content->copyButton();
        QVERIFY2(logged(focusAndHear(stay).has_value()), "the user's move was not heard");
        QVERIFY(m_listener.catchUp());
        m_listener.clear();
    }

    QVERIFY(waitUntil([&] { return !content->isGenerating() && content->conversationHistory().size() == 2; }, 10000));
    const auto heard = m_listener.waitFor([&](const AccessibilityBusEvent &event) {
        return isNotification(event) && event.detail1 == 1 && event.name == said;
    });
    QTest::qWait(200);
    m_listener.settle();
    QVERIFY2(logged(heard.has_value()), qPrintable(QStringLiteral("not heard: \"%1\"").arg(said)));
    QStringList moves;
    for (const AccessibilityBusEvent &event : m_listener.spoken())
        if (event.kind == QLatin1String("object:state-changed:focused"))
            moves << event.name;
    QVERIFY2(logged(moves.isEmpty()), qPrintable(QStringLiteral("heard the focus on: ") + moves.join(", ")));
    QCOMPARE(QApplication::focusWidget(), stay);
}

int main(int argc, char **argv)
{
    // As the application does: Qt's bridge serves the accessibility bus from its start, with no
    // reader to turn the desktop's switches on.
    platform::QtAccessibilitySwitch::setBeforeApplication();
    QApplication app(argc, argv);
    ResultWindowReaderTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_x11_result_window_reader.moc"
