// What a screen reader gets of the application's texts, on the desktop's accessibility bus as Orca
// asks for it: a filled text field read by character, word, sentence and line at its caret (at the
// end of its text, where typing leaves it), and a past run's input and output in the history
// window, reached with Tab and read as the result window's messages are.

#include "AccessibilityBusListener.h"
#include "WholeCharacters.h"
#include "MainWindowTesting.h"
#include "StandInHistory.h"
#include "TestEnvironment.h"

#include "app/AppServices.h"
#include "core/IsoDate.h"
#include "ui/account/CredentialField.h"
#include "ui/account/EmailPasswordAuthView.h"
#include "ui/design/SearchField.h"
#include "ui/design/MessageText.h"
#include "ui/design/TextUnits.h"
#include "ui/history/PromptHistoryDetailView.h"
#include "ui/history/PromptHistoryFilterBar.h"
#include "ui/history/PromptHistoryTableModel.h"
#include "ui/history/PromptHistoryTableView.h"
#include "ui/history/PromptHistoryViewV2.h"
#include "ui/main/AddShortcutView.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLineEdit>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <limits>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

const QString textInterface = QStringLiteral("org.a11y.atspi.Text");

// AT-SPI's boundaries, in its order.
const QStringList boundaries{"character", "word start", "word end", "sentence start", "sentence end", "line start", "line end"};

// The bus counts a text in code points (an emoji is one), as a reader's own strings do.
int codePointCount(const QString &text)
{
    return int(text.toUcs4().size());
}

QString codePoints(const QString &text, int from, int to)
{
    const QList<uint> all = text.toUcs4();
    QString piece;
    for (int at = std::max(0, from); at < std::min(int(all.size()), to); ++at)
        piece += QString::fromUcs4(reinterpret_cast<const char32_t *>(&all.at(at)), 1);
    return piece;
}

// Where the text's code point `codePoint` starts, in its UTF-16 units.
int unitOffset(const QString &text, int codePoint)
{
    return int(codePoints(text, 0, codePoint).size());
}

// How long a long text's questions may take (longTextsAreAnsweredAtOnce): far more than any of
// them takes, in any build; far less than what a cost growing with the square of the text takes
// (no answer at all in 18 s). The place of the whole text is 100,000 questions to the text, and
// pays for what is found of it once.
constexpr qint64 longTextBound = 1000;
constexpr qint64 wholeLongTextBound = 5000;

struct Piece {
    bool answered = false;
    QString text;
    int start = -1;
    int end = -1;
};

// The field, typed into, in the window the application shows it in.
struct Place {
    std::unique_ptr<MainWindowFixture> main;
    std::unique_ptr<TestEnvironment> world;
    std::unique_ptr<EmailPasswordAuthView> signIn;
    QWidget *field = nullptr;
};

Place open(const QString &where, const QString &text)
{
    Place place;
    if (where.startsWith(QLatin1String("sign-in"))) {
        place.world = std::make_unique<TestEnvironment>();
        place.signIn = std::make_unique<EmailPasswordAuthView>(EmailPasswordAuthView::Services{
            place.world->services().account().auth(), place.world->env().endpoints.loginPage, std::chrono::milliseconds(3000)});
        place.signIn->resize(760, 900);
        place.signIn->show();
        CredentialField *field = where.endsWith(QLatin1String("password")) ? place.signIn->passwordField() : place.signIn->emailField();
        place.field = field->edit();
        QTest::keyClicks(place.field, text);
        return place;
    }
    place.main = std::make_unique<MainWindowFixture>();
    ContentView *view = place.main->open(0, MainWindowFixture::Host::MainWindow);
    if (!view)
        return place;
    if (where == QLatin1String("history search") || where == QLatin1String("history date")) {
        view->openPromptHistoryWindow();
        QWidget *window = view->historyController() ? view->historyController()->window() : nullptr;
        auto *history = window ? qobject_cast<PromptHistoryViewV2 *>(window) : nullptr;
        if (window && !history)
            history = window->findChild<PromptHistoryViewV2 *>();
        if (!history)
            return place;
        if (where == QLatin1String("history date")) {
            history->filterBar()->fromEdit()->setDate(QDate(2026, 12, 17));
            place.field = history->filterBar()->fromEdit();
            return place;
        }
        QLineEdit *search = history->filterBar()->searchField()->lineEdit();
        place.field = search;
        QTest::keyClicks(place.field, text);
        return place;
    }
    view->addShortcut();
    AddShortcutView *editor = view->editor();
    if (!editor || !waitUntil([&] { return editor->isVisible(); }))
        return place;
    if (where == QLatin1String("shortcut prompt"))
        place.field = editor->promptField();
    else
        place.field = editor->nameField();
    QTest::keyClicks(place.field, text);
    return place;
}

// Puts the text in a line edit, an editable text or a message text, as its user or the answer
// would; a message text is then drawn whole, as tall as its text, in the page that scrolls it.
// False when it was not.
bool showText(QWidget *control, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        edit->setMaxLength(std::max(edit->maxLength(), int(text.size())));
        edit->setText(text);
        return edit->text() == text;
    }
    if (auto *plain = qobject_cast<QPlainTextEdit *>(control)) {
        plain->setPlainText(text);
        return true;
    }
    if (auto *message = qobject_cast<MessageText *>(control)) {
        message->setPlainText(text);
        return waitUntil([&] { return message->height() >= message->heightForWidth(message->width()); });
    }
    return false;
}

} // namespace

// The history window of a signed-in user with one past run, opened from the main window.
PromptHistoryViewV2 *openHistory(MainWindowFixture &main, const QJsonObject &run)
{
    QJsonObject fields = run;
    fields.insert(QStringLiteral("createdAt"), IsoDate::formatWithMilliseconds(main.world.env().now().addSecs(-600)));
    main.world.backend().module<StandInHistory>().add(main.user, fields);
    ContentView *view = main.open(0, MainWindowFixture::Host::MainWindow);
    if (!view)
        return nullptr;
    view->openPromptHistoryWindow();
    QWidget *window = view->historyController() ? view->historyController()->window() : nullptr;
    auto *history = window ? qobject_cast<PromptHistoryViewV2 *>(window) : nullptr;
    if (window && !history)
        history = window->findChild<PromptHistoryViewV2 *>();
    return history;
}

class TextReaderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init() { m_listener.clear(); }
    void aFilledFieldReadsAtItsEnd_data();
    void aFilledFieldReadsAtItsEnd();
    void aRunReadsAsText_data();
    void aRunReadsAsText();
    void everyQuestionIsAnswered_data();
    void everyQuestionIsAnswered();
    void longTextsAreAnsweredAtOnce_data();
    void longTextsAreAnsweredAtOnce();
    void linesWithEmojiReadWhole_data();
    void linesWithEmojiReadWhole();
    void dateChangesAreHeard_data();
    void dateChangesAreHeard();
    void offsetsPastTheEndMeanTheEnd_data();
    void offsetsPastTheEndMeanTheEnd();
    void insertsAreWholeCharacters_data();
    void insertsAreWholeCharacters();

private:
    // The control of a row: a field of a window, or the output of a past run in the history.
    QWidget *control(const QString &where, MainWindowFixture &main, Place &place);
    Piece ask(const AccessibilityBusEvent &source, const QString &method, int offset, int boundary);
    // The control as a reader finds it on the bus: where the focus lands on it.
    std::optional<AccessibilityBusEvent> reach(QWidget *control);

    AccessibilityBusListener m_listener;
};

void TextReaderTest::initTestCase()
{
    const QString failure = m_listener.join();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

std::optional<AccessibilityBusEvent> TextReaderTest::reach(QWidget *control)
{
    QWidget *window = control->window();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return std::nullopt;
    control->clearFocus();
    if (!m_listener.catchUp())
        return std::nullopt;
    m_listener.clear();
    control->setFocus(Qt::TabFocusReason);
    const QString name = QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
    return m_listener.waitFor([&](const AccessibilityBusEvent &event) {
        return event.kind == QLatin1String("object:state-changed:focused") && event.detail1 == 1 && event.name == name;
    });
}

namespace {

// A number in an answer, as the bus gives it: plain, or in a variant (a property's value).
double number(const QDBusMessage &answer, int at = 0)
{
    const QVariant value = answer.arguments().value(at);
    return value.canConvert<QDBusVariant>() ? qvariant_cast<QDBusVariant>(value).variant().toDouble() : value.toDouble();
}

// The text a control holds, as its own widget has it.
QString heldText(QWidget *control)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(control))
        return plain->toPlainText();
    return QString();
}

} // namespace

Piece TextReaderTest::ask(const AccessibilityBusEvent &source, const QString &method, int offset, int boundary)
{
    const QDBusMessage answer = m_listener.call(source, textInterface, method, {offset, quint32(boundary)});
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().size() < 3)
        return {};
    return {true, answer.arguments().at(0).toString(), answer.arguments().at(1).toInt(), answer.arguments().at(2).toInt()};
}

void TextReaderTest::aFilledFieldReadsAtItsEnd_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lastWord"); // the word a reader gets at the end
    QTest::addColumn<bool>("shown");       // the field offers its text (not a password)

    QTest::newRow("sign-in e-mail") << "sign-in e-mail" << "demo@vantrel.test" << "test" << true;
    QTest::newRow("shortcut name") << "shortcut name" << "Fix Grammar" << "Grammar" << true;
    QTest::newRow("history search") << "history search" << "meeting notes" << "notes" << true;
    // The date as the field shows it, in the desktop's short format: its last word, the year.
    QTest::newRow("history date") << "history date" << "" << "" << true;
    QTest::newRow("shortcut prompt") << "shortcut prompt" << "Fix the grammar of this text" << "text" << true;
    // Answered with its mask, nothing of the password.
    QTest::newRow("sign-in password") << "sign-in password" << "Jh4Tn8Ry" << "" << false;
}

// Every question at the caret is answered: the character there (none at the end), the last word
// and sentence, the line (the whole text), and what comes before and after; and every character
// lies in the run of attributes asked for at it, which is how a reader puts the line together.
void TextReaderTest::aFilledFieldReadsAtItsEnd()
{
    QFETCH(QString, where);
    QFETCH(QString, text);
    QFETCH(QString, lastWord);
    QFETCH(bool, shown);

    Place place = open(where, text);
    QVERIFY2(place.field, "the field is not on show");
    QWidget *window = place.field->window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // A form opens with its first field focused: the reader comes to it again with Tab.
    place.field->clearFocus();
    m_listener.settle();
    m_listener.clear();
    place.field->setFocus(Qt::TabFocusReason);
    const QString name = QAccessible::queryAccessibleInterface(place.field)->text(QAccessible::Name);
    const auto focused = m_listener.waitFor([&](const AccessibilityBusEvent &event) {
        return event.kind == QLatin1String("object:state-changed:focused") && event.detail1 == 1 && event.name == name;
    });
    QVERIFY2(focused.has_value(), qPrintable(QStringLiteral("the focus on \"%1\" was not heard:\n%2").arg(name, m_listener.describe())));
    const AccessibilityBusEvent source = *focused;
    QAccessibleTextInterface *own = QAccessible::queryAccessibleInterface(place.field)->textInterface();
    if (text.isEmpty()) {
        text = own->text(0, own->characterCount());
        lastWord = text.section(QRegularExpression(QStringLiteral("\\D")), -1);
        QVERIFY2(!lastWord.isEmpty(), qPrintable(text));
    }
    const int end = int(text.size());
    // Where typing leaves the caret.
    own->setCursorPosition(end);

    // Where the reader asks: the caret, at the end.
    const QDBusMessage caret = m_listener.call(source, textInterface, QStringLiteral("GetCaretOffset"));
    QCOMPARE(caret.type(), QDBusMessage::ReplyMessage);
    const QVariant at = caret.arguments().value(0);
    QCOMPARE(at.canConvert<QDBusVariant>() ? qvariant_cast<QDBusVariant>(at).variant().toInt() : at.toInt(), end);

    // A reader says the line as the runs of attributes cover it: every character is in the run
    // it asks about.
    for (int offset = 0; offset < end; ++offset) {
        const QDBusMessage run = m_listener.call(source, textInterface, QStringLiteral("GetAttributes"), {offset});
        QCOMPARE(run.type(), QDBusMessage::ReplyMessage);
        const int from = run.arguments().value(1).toInt();
        const int to = run.arguments().value(2).toInt();
        QVERIFY2(from <= offset && offset < to, qPrintable(QStringLiteral("the run at %1 is %2..%3").arg(offset).arg(from).arg(to)));
    }
    for (int boundary = 0; boundary < boundaries.size(); ++boundary) {
        for (const QString &method : {QStringLiteral("GetTextAtOffset"), QStringLiteral("GetTextBeforeOffset"),
                                      QStringLiteral("GetTextAfterOffset")}) {
            const Piece piece = ask(source, method, end, boundary);
            QVERIFY2(piece.answered, qPrintable(QStringLiteral("%1 at the end, %2: no answer").arg(method, boundaries.at(boundary))));
            // A password field's mask, never a character of the password.
            if (!shown)
                QCOMPARE(piece.text, TextUnits::masked(piece.text.size()));
        }
    }
    if (!shown)
        return;
    QCOMPARE(ask(source, QStringLiteral("GetTextAtOffset"), end, 0).text, QString());
    for (int wordBoundary : {1, 2}) {
        const Piece word = ask(source, QStringLiteral("GetTextAtOffset"), end, wordBoundary);
        QCOMPARE(word.text.trimmed(), lastWord);
        QCOMPARE(word.end, end);
    }
    const Piece line = ask(source, QStringLiteral("GetTextAtOffset"), end, 5);
    QCOMPARE(line.text, text);
    QCOMPARE(line.start, 0);
    QCOMPARE(line.end, end);
    const Piece sentence = ask(source, QStringLiteral("GetTextAtOffset"), end, 3);
    QCOMPARE(sentence.text, text);
}

void TextReaderTest::aRunReadsAsText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");

    QTest::newRow("a run") << "their going to the meeting tomorow"
                           << "They're going to the meeting tomorrow.\n\nChanges:\n- \"their\" → \"they're\"\n- \"tomorow\" → \"tomorrow\"";
    // An empty text is still reached, and says what it lacks.
    QTest::newRow("no output") << "Rewrite this" << "";
}

// With the run's details open, its input and output are each named for what they hold and read
// as text: all of it, line by line, and by word at its end.
void TextReaderTest::aRunReadsAsText()
{
    QFETCH(QString, input);
    QFETCH(QString, output);

    MainWindowFixture main;
    PromptHistoryViewV2 *history = openHistory(main, {{"shortcutName", "Fix grammar"}, {"inputText", input}, {"outputText", output}});
    QVERIFY2(history, "the history window did not open");
    QVERIFY(waitUntil([&] { return history->tableModel()->recordCount() == 1; }, 10000));
    QWidget *window = history->window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    PromptHistoryTableView *table = history->table();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(history->tableModel()->index(0, PromptHistoryTableModel::InputColumn)).center());
    PromptHistoryDetailView *detail = history->detailView();
    QVERIFY(detail);
    QVERIFY(waitUntil([&] { return detail->isContentReady(); }));

    // Where Tab lands on each (the history window's own test walks there with Tab).
    QList<AccessibilityBusEvent> stops;
    for (QWidget *text : {detail->inputText(), detail->outputText()}) {
        QVERIFY(text);
        QVERIFY(m_listener.catchUp());
        m_listener.clear();
        text->setFocus(Qt::TabFocusReason);
        const QString name = QAccessible::queryAccessibleInterface(text)->text(QAccessible::Name);
        const auto heard = m_listener.waitFor([&](const AccessibilityBusEvent &event) {
            return event.kind == QLatin1String("object:state-changed:focused") && event.detail1 == 1 && event.name == name;
        });
        QVERIFY2(heard.has_value(), "the focus on the text was not heard");
        stops << *heard;
    }
    QCOMPARE(stops.at(0).name, QStringLiteral("Input"));
    QCOMPARE(stops.at(1).name, QStringLiteral("Output"));

    for (const auto &[stop, text] : {std::pair{stops.at(0), input}, std::pair{stops.at(1), output}}) {
        QCOMPARE(stop.role, QStringLiteral("text"));
        const QDBusMessage whole = m_listener.call(stop, textInterface, QStringLiteral("GetText"), {0, -1});
        QCOMPARE(whole.arguments().value(0).toString(), text);
        // Line after line, the whole text.
        QString lines;
        for (int offset = 0; offset < text.size();) {
            const Piece line = ask(stop, QStringLiteral("GetTextAtOffset"), offset, 5);
            QVERIFY2(line.start == offset && line.end > offset, qPrintable(QStringLiteral("line at %1: %2..%3").arg(offset).arg(line.start).arg(line.end)));
            lines += line.text;
            offset = line.end;
        }
        QCOMPARE(lines, text);
        if (text.isEmpty()) {
            QCOMPARE(stop.description, QStringLiteral("No output generated"));
            continue;
        }
        const Piece last = ask(stop, QStringLiteral("GetTextAtOffset"), int(text.size()), 1);
        QVERIFY2(!last.text.isEmpty() && text.endsWith(last.text.trimmed()), qPrintable(last.text));
    }
}

void TextReaderTest::everyQuestionIsAnswered_data()
{
    QTest::addColumn<QString>("where");

    QTest::newRow("line edit") << "sign-in e-mail";
    QTest::newRow("password") << "sign-in password";
    QTest::newRow("date field") << "history date";
    QTest::newRow("editable text of several lines") << "shortcut prompt";
    QTest::newRow("message text") << "history output";
}

// Each kind of text control, holding texts that begin with what starts no word, that are one
// character or none, or that are made of characters of several code units: every question a
// reader asks on the bus, at, before and after every offset, by every boundary, is answered at
// once with whole characters of what the control offers (a password field: its mask only).
void TextReaderTest::everyQuestionIsAnswered()
{
    QFETCH(QString, where);
    const QStringList texts{QString(),
                            QStringLiteral("?"),
                            QStringLiteral("(draft) notes"),
                            QStringLiteral("中文"),
                            QStringLiteral("“Quoted,” she said."),
                            QStringLiteral(" leading space"),
                            QStringLiteral("😀 smile"),
                            QStringLiteral("🇫🇷हिन्दी"),
                            QStringLiteral("👩‍👩‍👧 e\u0301te\u0301"),
                            QStringLiteral("שלום עולם")};

    MainWindowFixture main;
    Place place;
    QWidget *control = this->control(where, main, place);
    QVERIFY2(control, "the control is not on show");
    const auto source = reach(control);
    QVERIFY2(source.has_value(), qPrintable(QStringLiteral("the focus on the control was not heard:\n%1").arg(m_listener.describe())));
    QAccessibleTextInterface *own = QAccessible::queryAccessibleInterface(control)->textInterface();
    QVERIFY(own);
    const bool password = where.endsWith(QLatin1String("password"));

    // A date field holds a date: it is asked about the one it shows.
    for (const QString &typed : where == QLatin1String("history date") ? QStringList{QString()} : texts) {
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            edit->setText(typed);
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(control))
            plain->setPlainText(typed);
        else if (auto *message = qobject_cast<MessageText *>(control))
            message->setPlainText(typed);
        const QString shown = where == QLatin1String("history date") ? own->text(0, own->characterCount())
                              : password                             ? TextUnits::masked(typed.size())
                                                                     : typed;
        QCOMPARE(own->text(0, own->characterCount()), shown);
        const int length = codePointCount(shown);
        QCOMPARE(own->characterCount(), length);
        for (int boundary = 0; boundary < boundaries.size(); ++boundary) {
            for (const QString &method : {QStringLiteral("GetTextAtOffset"), QStringLiteral("GetTextBeforeOffset"),
                                          QStringLiteral("GetTextAfterOffset")}) {
                for (int offset = -1; offset <= length + 1; ++offset) {
                    const QString question = QStringLiteral("%1(%2, %3) of \"%4\"").arg(method).arg(offset).arg(boundaries.at(boundary), shown);
                    QElapsedTimer took;
                    took.start();
                    const Piece piece = ask(*source, method, offset, boundary);
                    QVERIFY2(piece.answered, qPrintable(question + QStringLiteral(": no answer")));
                    QVERIFY2(took.elapsed() < 1000, qPrintable(question + QStringLiteral(": %1 ms").arg(took.elapsed())));
                    if (piece.start < 0) {
                        QVERIFY2(piece.text.isEmpty(), qPrintable(question + QStringLiteral(": ") + piece.text));
                        continue;
                    }
                    const QString said = QStringLiteral("%1: \"%2\" %3..%4").arg(question, piece.text).arg(piece.start).arg(piece.end);
                    QVERIFY2(piece.start <= piece.end && piece.end <= length, qPrintable(said));
                    QVERIFY2(piece.text == codePoints(shown, piece.start, piece.end), qPrintable(said));
                    QVERIFY2(isCharacterEdge(shown, unitOffset(shown, piece.start)) && isCharacterEdge(shown, unitOffset(shown, piece.end)),
                             qPrintable(said + QStringLiteral(": not whole characters")));
                    if (method == QLatin1String("GetTextAtOffset") && offset >= 0 && offset < length)
                        QVERIFY2(piece.start <= offset && offset < piece.end, qPrintable(said));
                }
            }
        }
    }
}

QWidget *TextReaderTest::control(const QString &where, MainWindowFixture &main, Place &place)
{
    if (where != QLatin1String("history output")) {
        place = open(where, QString());
        return place.field;
    }
    PromptHistoryViewV2 *history = openHistory(main, {{"shortcutName", "Fix grammar"}, {"inputText", "In"}, {"outputText", "Out"}});
    if (!history || !waitUntil([&] { return history->tableModel()->recordCount() == 1; }, 10000))
        return nullptr;
    history->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(history->window()))
        return nullptr;
    PromptHistoryTableView *table = history->table();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(history->tableModel()->index(0, PromptHistoryTableModel::InputColumn)).center());
    if (!waitUntil([&] { return history->detailView()->isContentReady(); }))
        return nullptr;
    return history->detailView()->outputText();
}

void TextReaderTest::longTextsAreAnsweredAtOnce_data()
{
    QTest::addColumn<QString>("where");

    QTest::newRow("line edit") << "sign-in e-mail";
    QTest::newRow("password") << "sign-in password";
    QTest::newRow("editable text of several lines") << "shortcut prompt";
    QTest::newRow("message text") << "history output";
}

// A text of 100,000 characters (paragraphs of sentences, with emoji and accents; a field holds it
// on one line) is asked what a reader and a magnifier ask: where the whole of it and a part of it
// lie on the screen (Qt's bridge asks once per character for a range), where one character lies,
// which character lies under a point, and the piece at an offset by every boundary. Each is
// answered within the bound, and the answers agree with one another.
void TextReaderTest::longTextsAreAnsweredAtOnce()
{
    QFETCH(QString, where);

    MainWindowFixture main;
    Place place;
    QWidget *control = this->control(where, main, place);
    QVERIFY2(control, "the control is not on show");
    const auto source = reach(control);
    QVERIFY2(source.has_value(), qPrintable(QStringLiteral("the focus on the control was not heard:\n%1").arg(m_listener.describe())));
    QString text;
    const QString sentence = QStringLiteral("Caf\u00e9 r\u00e9sum\u00e9 \U0001F600 is one sentence of the answer. ");
    for (int paragraph = 0; text.size() < 100000; ++paragraph) {
        for (int i = 0; i < 8; ++i)
            text += sentence;
        text += QLatin1Char('\n');
    }
    text.truncate(100000);
    if (qobject_cast<QLineEdit *>(control))
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QVERIFY(showText(control, text));
    QAccessibleTextInterface *own = QAccessible::queryAccessibleInterface(control)->textInterface();
    // What the control offers: a password field its mask, one character for each unit typed.
    const QString shown = where.endsWith(QLatin1String("password")) ? TextUnits::masked(text.size()) : text;
    const int length = codePointCount(shown);
    QCOMPARE(own->characterCount(), length);
    // A character in the middle, and an emoji before it, both on screen where the caret is (in
    // code points, as the bus counts).
    const qsizetype emojiUnit = text.indexOf(QStringLiteral("\U0001F600"), text.size() / 2);
    const int emoji = codePointCount(shown.left(emojiUnit));
    const int middle = codePointCount(shown.left(text.indexOf(QStringLiteral("one"), emojiUnit)));
    QVERIFY(middle > 0 && emoji > 0);
    own->setCursorPosition(middle + 3);
    const auto inSight = [&](int offset) {
        return control->visibleRegion().contains(control->mapFromGlobal(own->characterRect(offset).center()));
    };
    QVERIFY2(waitUntil([&] { return inSight(emoji) && inSight(middle); }), qPrintable(QDebug::toString(own->characterRect(emoji))));
    const auto timed = [&](const QString &method, const QVariantList &arguments, qint64 within = longTextBound) {
        QElapsedTimer took;
        took.start();
        const QDBusMessage answer = m_listener.call(*source, textInterface, method, arguments, std::chrono::milliseconds(within + 2000));
        QStringList asked;
        for (const QVariant &argument : arguments)
            asked << argument.toString();
        const QString question = QStringLiteral("%1(%2)").arg(method, asked.join(QStringLiteral(", ")));
        [&] {
            QVERIFY2(answer.type() == QDBusMessage::ReplyMessage, qPrintable(question + QStringLiteral(": no answer")));
            QVERIFY2(took.elapsed() < within, qPrintable(question + QStringLiteral(": %1 ms").arg(took.elapsed())));
        }();
        return answer.arguments();
    };
    const auto rect = [](const QVariantList &answer) {
        return QRect(answer.value(0).toInt(), answer.value(1).toInt(), answer.value(2).toInt(), answer.value(3).toInt());
    };
    constexpr quint32 screen = 0;

    const QRect whole = rect(timed(QStringLiteral("GetRangeExtents"), {0, length, screen}, wholeLongTextBound));
    QVERIFY(!QTest::currentTestFailed());
    const QRect part = rect(timed(QStringLiteral("GetRangeExtents"), {middle, middle + 3, screen}));
    QVERIFY(!QTest::currentTestFailed());
    const QRect one = rect(timed(QStringLiteral("GetCharacterExtents"), {middle, screen}));
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY2(!one.isEmpty() && part.contains(one) && whole.contains(part),
             qPrintable(QStringLiteral("%1 in %2 in %3").arg(QDebug::toString(one), QDebug::toString(part), QDebug::toString(whole))));
    // Under a point on either half of a character is that character; an emoji is one.
    for (const int at : {middle, emoji}) {
        const QRect character = rect(timed(QStringLiteral("GetCharacterExtents"), {at, screen}));
        QVERIFY(!QTest::currentTestFailed());
        for (const int x : {character.left() + character.width() / 4, character.left() + character.width() * 3 / 4}) {
            const QVariantList under = timed(QStringLiteral("GetOffsetAtPoint"), {x, character.center().y(), screen});
            QVERIFY(!QTest::currentTestFailed());
            QVERIFY2(under.value(0).toInt() == at,
                     qPrintable(QStringLiteral("at %1 of %2: %3, not %4").arg(x).arg(QDebug::toString(character)).arg(under.value(0).toInt()).arg(at)));
        }
    }
    for (int boundary = 0; boundary < boundaries.size(); ++boundary) {
        for (const QString &method : {QStringLiteral("GetTextAtOffset"), QStringLiteral("GetTextBeforeOffset"),
                                      QStringLiteral("GetTextAfterOffset")}) {
            const QVariantList answer = timed(method, {middle, quint32(boundary)});
            QVERIFY(!QTest::currentTestFailed());
            const int start = answer.value(1).toInt();
            const int end = answer.value(2).toInt();
            // A one-line field has no line before or after its own.
            if (start < 0 && method != QLatin1String("GetTextAtOffset"))
                continue;
            QVERIFY2(start >= 0 && end > start && answer.value(0).toString() == own->text(start, end),
                     qPrintable(QStringLiteral("%1(%2, %3): %4..%5").arg(method).arg(middle).arg(boundaries.at(boundary)).arg(start).arg(end)));
        }
    }
}

void TextReaderTest::linesWithEmojiReadWhole_data()
{
    QTest::addColumn<QString>("where");

    QTest::newRow("line edit") << "sign-in e-mail";
    QTest::newRow("editable text of several lines") << "shortcut prompt";
    QTest::newRow("message text") << "history output";
}

// A reader takes a line as the line's text from its start for as many characters as the string it
// got holds (its strings count code points), and puts the caret by the same count: each line with
// emoji, flags and skin tones comes out whole, and the caret lands where the reader put it.
void TextReaderTest::linesWithEmojiReadWhole()
{
    QFETCH(QString, where);
    MainWindowFixture main;
    Place place;
    QWidget *control = this->control(where, main, place);
    QVERIFY2(control, "the control is not on show");
    const auto source = reach(control);
    QVERIFY2(source.has_value(), qPrintable(QStringLiteral("the focus on the control was not heard:\n%1").arg(m_listener.describe())));
    const bool oneLine = qobject_cast<QLineEdit *>(control);
    const QStringList lines{QStringLiteral("\U0001F600 Smile line with emoji here"),
                            QStringLiteral("\U0001F44D\U0001F3FD thumbs, \U0001F1EB\U0001F1F7 a flag, \U0001F469\u200D\U0001F469\u200D\U0001F467 a family")};
    const QString text = oneLine ? lines.join(QLatin1Char(' ')) : lines.join(QLatin1Char('\n'));
    QVERIFY(showText(control, text));

    const QDBusMessage count = m_listener.call(*source, textInterface, QStringLiteral("GetCharacterCount"));
    const QVariant counted = count.arguments().value(0);
    QCOMPARE(counted.canConvert<QDBusVariant>() ? qvariant_cast<QDBusVariant>(counted).variant().toInt() : counted.toInt(), codePointCount(text));
    QString read;
    for (int offset = 0; offset < codePointCount(text);) {
        const Piece line = ask(*source, QStringLiteral("GetTextAtOffset"), offset, 5);
        QVERIFY2(line.answered && line.start == offset, qPrintable(QStringLiteral("line at %1: %2..%3").arg(offset).arg(line.start).arg(line.end)));
        const int end = line.start + codePointCount(line.text);
        QCOMPARE(line.end, end);
        const QDBusMessage said = m_listener.call(*source, textInterface, QStringLiteral("GetText"), {line.start, end});
        QCOMPARE(said.arguments().value(0).toString(), line.text);
        read += line.text;
        // The caret put at the line's end is there.
        const QDBusMessage put = m_listener.call(*source, textInterface, QStringLiteral("SetCaretOffset"), {end});
        QCOMPARE(put.type(), QDBusMessage::ReplyMessage);
        const QDBusMessage caret = m_listener.call(*source, textInterface, QStringLiteral("GetCaretOffset"));
        const QVariant at = caret.arguments().value(0);
        QCOMPARE(at.canConvert<QDBusVariant>() ? qvariant_cast<QDBusVariant>(at).variant().toInt() : at.toInt(), std::min(end, codePointCount(text)));
        offset = end;
    }
    QCOMPARE(read, text);
}

void TextReaderTest::dateChangesAreHeard_data()
{
    QTest::addColumn<QDateTimeEdit::Section>("section");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QDate>("changed");

    QTest::newRow("year up") << QDateTimeEdit::YearSection << Qt::Key_Up << QDate(2025, 12, 17);
    QTest::newRow("year down") << QDateTimeEdit::YearSection << Qt::Key_Down << QDate(2023, 12, 17);
    QTest::newRow("month down") << QDateTimeEdit::MonthSection << Qt::Key_Down << QDate(2024, 11, 17);
    QTest::newRow("day down") << QDateTimeEdit::DaySection << Qt::Key_Down << QDate(2024, 12, 16);
}

// Up and Down in the history's date field change the date by the part the caret is in; each change
// reaches readers as a change of the field's value, from the field they are in.
void TextReaderTest::dateChangesAreHeard()
{
    QFETCH(QDateTimeEdit::Section, section);
    QFETCH(Qt::Key, key);
    QFETCH(QDate, changed);

    Place place = open(QStringLiteral("history date"), QString());
    auto *field = qobject_cast<QDateEdit *>(place.field);
    QVERIFY2(field, "the date field is not on show");
    // Custom dates chosen: the date fields show.
    PromptHistoryFilterBar *bar = nullptr;
    for (QWidget *above = field->parentWidget(); above && !bar; above = above->parentWidget())
        bar = qobject_cast<PromptHistoryFilterBar *>(above);
    QVERIFY(bar);
    PromptHistoryFilterState state = bar->state();
    state.dateRange = DateRangePreset::Custom;
    state.customDateFrom = QDate(2024, 12, 17);
    bar->setState(state);
    QVERIFY(waitUntil([&] { return field->isVisible(); }));
    const auto source = reach(field);
    QVERIFY2(source.has_value(), qPrintable(QStringLiteral("the focus on the date field was not heard:\n%1").arg(m_listener.describe())));
    field->setCurrentSection(section);
    const auto value = [&](const char *property) {
        return number(m_listener.call(*source, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                      {QStringLiteral("org.a11y.atspi.Value"), QString::fromLatin1(property)}));
    };
    const double before = value("CurrentValue");
    QVERIFY(m_listener.catchUp());
    m_listener.clear();
    QTest::keyClick(field, key);
    QVERIFY2(waitUntil([&] { return field->date() == changed; }), qPrintable(field->text()));
    const auto heard = m_listener.waitFor([&](const AccessibilityBusEvent &event) {
        return event.kind.startsWith(QLatin1String("object:property-change:accessible-value")) && event.path == source->path;
    });
    QVERIFY2(heard.has_value(), qPrintable(QStringLiteral("no change of the value was heard:\n%1").arg(m_listener.describe())));
    // A reader takes a change to the value it had for none: the value is the date, yyyymmdd, in
    // the field's range.
    const auto asNumber = [](QDate date) { return double(date.year() * 10000 + date.month() * 100 + date.day()); };
    QCOMPARE(before, asNumber(QDate(2024, 12, 17)));
    QCOMPARE(value("CurrentValue"), asNumber(changed));
    QCOMPARE(value("MinimumValue"), asNumber(field->minimumDate()));
    QCOMPARE(value("MaximumValue"), asNumber(field->maximumDate()));
    // What a reader says of it: the field's text, the new date.
    const QDBusMessage said = m_listener.call(*source, textInterface, QStringLiteral("GetText"), {0, -1});
    QCOMPARE(said.arguments().value(0).toString(), field->text());
}

void TextReaderTest::offsetsPastTheEndMeanTheEnd_data()
{
    QTest::addColumn<QString>("where");

    QTest::newRow("line edit") << "sign-in e-mail";
    QTest::newRow("editable text of several lines") << "shortcut prompt";
}

// A reader asks for all of a text, or puts the caret or a selection at its end, with the largest
// offset there is; in a text with emoji before that end, each of these means the end.
void TextReaderTest::offsetsPastTheEndMeanTheEnd()
{
    QFETCH(QString, where);
    MainWindowFixture main;
    Place place;
    QWidget *control = this->control(where, main, place);
    QVERIFY2(control, "the control is not on show");
    const auto source = reach(control);
    QVERIFY2(source.has_value(), qPrintable(QStringLiteral("the focus on the control was not heard:\n%1").arg(m_listener.describe())));
    const QString text = QStringLiteral("\U0001F600a\U0001F44D\U0001F3FDb\U0001F1EB\U0001F1F7@vantrel.test");
    QVERIFY(showText(control, text));
    const int length = codePointCount(text);
    constexpr int largest = std::numeric_limits<int>::max();

    QCOMPARE(m_listener.call(*source, textInterface, QStringLiteral("GetText"), {0, largest}).arguments().value(0).toString(), text);
    QCOMPARE(m_listener.call(*source, textInterface, QStringLiteral("GetText"), {length - 4, largest}).arguments().value(0).toString(),
             QStringLiteral("test"));
    m_listener.call(*source, textInterface, QStringLiteral("SetCaretOffset"), {largest});
    QCOMPARE(number(m_listener.call(*source, textInterface, QStringLiteral("GetCaretOffset"))), length);
    m_listener.call(*source, textInterface, QStringLiteral("SetSelection"), {0, 1, largest});
    const QDBusMessage selection = m_listener.call(*source, textInterface, QStringLiteral("GetSelection"), {0});
    QCOMPARE(number(selection, 0), 1);
    QCOMPARE(number(selection, 1), length);
    // (Qt's bridge does not pass this question on: asked of the text itself.)
    QAccessibleTextInterface *own = QAccessible::queryAccessibleInterface(control)->textInterface();
    own->setCursorPosition(0);
    own->scrollToSubstring(largest, largest);
    QCOMPARE(own->cursorPosition(), length);
    m_listener.call(*source, QStringLiteral("org.a11y.atspi.EditableText"), QStringLiteral("DeleteText"), {length - 5, largest});
    QCOMPARE(heldText(control), text.chopped(5));
}

void TextReaderTest::insertsAreWholeCharacters_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<int>("length"); // as the reader counts it
    QTest::addColumn<QString>("result");

    for (const char *where : {"shortcut name", "shortcut prompt"}) {
        // In UTF-8 bytes, as AT-SPI counts it.
        QTest::addRow("%s: accent, bytes", where) << where << QStringLiteral("é") << 2 << QStringLiteral("helloé world");
        QTest::addRow("%s: emoji, bytes", where) << where << QStringLiteral("😀") << 4 << QStringLiteral("hello😀 world");
        QTest::addRow("%s: ideographs, bytes", where) << where << QStringLiteral("中文") << 6 << QStringLiteral("hello中文 world");
        // In code points, as a reader's own strings count: the bridge keeps as many UTF-16 units, and
        // what is cut of the emoji does not go in.
        QTest::addRow("%s: emoji, code points", where) << where << QStringLiteral("x😀") << 2 << QStringLiteral("hellox world");
    }
}

// Text a reader inserts over the bus goes into the field as whole characters, however the reader
// counted its length: no NUL, no half of a pair, and the rest of the text stays readable.
void TextReaderTest::insertsAreWholeCharacters()
{
    QFETCH(QString, where);
    QFETCH(QString, inserted);
    QFETCH(int, length);
    QFETCH(QString, result);
    MainWindowFixture main;
    Place place;
    QWidget *control = this->control(where, main, place);
    QVERIFY2(control, "the control is not on show");
    const auto source = reach(control);
    QVERIFY2(source.has_value(), qPrintable(QStringLiteral("the focus on the control was not heard:\n%1").arg(m_listener.describe())));
    QVERIFY(showText(control, QStringLiteral("hello world")));

    const QDBusMessage answer =
        m_listener.call(*source, QStringLiteral("org.a11y.atspi.EditableText"), QStringLiteral("InsertText"), {5, inserted, length});
    QCOMPARE(answer.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(heldText(control), result);
    QCOMPARE(m_listener.call(*source, textInterface, QStringLiteral("GetText"), {0, -1}).arguments().value(0).toString(), result);
}

int main(int argc, char **argv)
{
    // Qt's bridge serves the bus only while its status says a reader is on; Orca turns that on,
    // and without one the test does.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    TextReaderTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_x11_text_reader.moc"
