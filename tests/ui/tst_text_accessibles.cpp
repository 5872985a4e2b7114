// What a screen reader may do with the application's text controls besides reading them: change
// a field's text as if the user typed it (so the field's own limits hold), learn what it is (a
// password field, a read-only text, a date) and find its characters on the screen. A password
// field gives its mask for every question and takes edits like any field.

#include "ui/design/DocumentTextAccessible.h"
#include "ui/design/LineEditAccessible.h"
#include "ui/design/MessageText.h"
#include "ui/design/TextUnits.h"

#include <QApplication>
#include <QDateEdit>
#include <QIntValidator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace vantrel;

namespace {

QAccessibleInterface *accessible(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

QString offered(QWidget *widget)
{
    QAccessibleTextInterface *text = accessible(widget)->textInterface();
    return text ? text->text(0, text->characterCount()) : QStringLiteral("(no text)");
}

} // namespace

class TextAccessiblesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void editsAreTyping_data();
    void editsAreTyping();
    void aPasswordFieldOffersItsMask();
    void whatEachControlIs();
    void charactersAreFoundOnScreen();
};

void TextAccessiblesTest::editsAreTyping_data()
{
    QTest::addColumn<QString>("control"); // "field", "digits field", "read-only field", "text", "read-only text"
    QTest::addColumn<QString>("edit");    // "insert", "replace", "delete", "value"
    QTest::addColumn<QString>("expected");

    // "abcdef" to begin with; the bus's offsets are the text's own.
    QTest::newRow("insert") << "field" << "insert" << "abcXYZdef";
    QTest::newRow("replace") << "field" << "replace" << "aXYZef";
    QTest::newRow("delete") << "field" << "delete" << "aef";
    QTest::newRow("new value") << "field" << "value" << "XYZ";
    // The field's validator refuses what the user could not type.
    QTest::newRow("refused by the validator") << "digits field" << "insert" << "123456";
    QTest::newRow("digits taken") << "digits field" << "value" << "42";
    QTest::newRow("read-only field") << "read-only field" << "replace" << "abcdef";
    QTest::newRow("text of several lines") << "text" << "replace" << "aXYZef";
    QTest::newRow("its whole value") << "text" << "value" << "XYZ";
    QTest::newRow("read-only text") << "read-only text" << "delete" << "abcdef";
}

void TextAccessiblesTest::editsAreTyping()
{
    QFETCH(QString, control);
    QFETCH(QString, edit);
    QFETCH(QString, expected);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QWidget *widget = nullptr;
    std::function<QString()> shown;
    if (control.endsWith(QLatin1String("field"))) {
        QLineEdit *field = LineEditAccessible::newLineEdit(&window);
        field->setText(control == QLatin1String("digits field") ? QStringLiteral("123456") : QStringLiteral("abcdef"));
        if (control == QLatin1String("digits field"))
            field->setValidator(new QIntValidator(0, 999999, field));
        field->setReadOnly(control.startsWith(QLatin1String("read-only")));
        widget = field;
        shown = [field] { return field->text(); };
    } else {
        QPlainTextEdit *text = DocumentTextAccessible::newPlainTextEdit(&window);
        text->setPlainText(QStringLiteral("abcdef"));
        text->setReadOnly(control.startsWith(QLatin1String("read-only")));
        widget = text;
        shown = [text] { return text->toPlainText(); };
    }
    layout->addWidget(widget);
    window.show();

    QAccessibleInterface *iface = accessible(widget);
    QAccessibleEditableTextInterface *editable = iface->editableTextInterface();
    QVERIFY(editable);
    const QString typed = control == QLatin1String("digits field") && edit == QLatin1String("value") ? QStringLiteral("42")
                                                                                                     : QStringLiteral("XYZ");
    if (edit == QLatin1String("insert"))
        editable->insertText(3, typed);
    else if (edit == QLatin1String("replace"))
        editable->replaceText(1, 4, typed);
    else if (edit == QLatin1String("delete"))
        editable->deleteText(1, 4);
    else
        iface->setText(QAccessible::Value, typed);
    QCOMPARE(shown(), expected);
    QCOMPARE(offered(widget), expected);
    QCOMPARE(iface->state().readOnly, control.startsWith(QLatin1String("read-only")));
}

// Every question gets the mask, one character for each typed: the whole text, its value, a word,
// a line; the caret and the selection keep their places; and an edit from the bus still types.
void TextAccessiblesTest::aPasswordFieldOffersItsMask()
{
    QLineEdit *field = LineEditAccessible::newLineEdit();
    std::unique_ptr<QLineEdit> owner(field);
    field->setEchoMode(QLineEdit::Password);
    field->setText(QStringLiteral("Jh4 Tn8.Ry"));
    field->setSelection(2, 3);
    QAccessibleInterface *iface = accessible(field);
    QAccessibleTextInterface *text = iface->textInterface();
    const QString mask = TextUnits::masked(10);
    QCOMPARE(mask, QString(10, QChar(0x25CF)));
    QVERIFY(iface->state().passwordEdit);
    QCOMPARE(iface->text(QAccessible::Value), mask);
    QCOMPARE(text->characterCount(), 10);
    QCOMPARE(text->text(0, -1), mask);
    int start = -1;
    int end = -1;
    for (int offset = 0; offset <= 10; ++offset) {
        for (const auto boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::LineBoundary}) {
            const QString piece = text->textAtOffset(offset, boundary, &start, &end);
            QCOMPARE(piece, mask.mid(start, end - start));
        }
    }
    QCOMPARE(text->textAtOffset(4, QAccessible::CharBoundary, &start, &end), QString(QChar(0x25CF)));
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(std::pair(start, end), std::pair(2, 5));
    iface->editableTextInterface()->insertText(10, QStringLiteral("!"));
    QCOMPARE(field->text(), QStringLiteral("Jh4 Tn8.Ry!"));
    QCOMPARE(text->text(0, -1), TextUnits::masked(11));
}

// A field is editable text, described by its placeholder; a date field is a spin box whose text is
// the date it shows, with a value that tells its changes but offers no number for it; a message's text is read-only and cannot be
// edited from the bus; a text of several lines says so.
void TextAccessiblesTest::whatEachControlIs()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QLineEdit *field = LineEditAccessible::newLineEdit(&window);
    field->setPlaceholderText(QStringLiteral("Enter your email"));
    QDateEdit *date = LineEditAccessible::newDateEdit(&window);
    date->setDate(QDate(2026, 12, 17));
    auto *message = new MessageText(QStringLiteral("An answer."), QStringLiteral("AI Response"), &window);
    QPlainTextEdit *prompt = DocumentTextAccessible::newPlainTextEdit(&window);
    for (QWidget *each : {static_cast<QWidget *>(field), static_cast<QWidget *>(date), static_cast<QWidget *>(message),
                          static_cast<QWidget *>(prompt)})
        layout->addWidget(each);
    window.show();

    QCOMPARE(accessible(field)->role(), QAccessible::EditableText);
    QCOMPARE(accessible(field)->text(QAccessible::Description), QStringLiteral("Enter your email"));
    QVERIFY(accessible(field)->state().editable);
    QVERIFY(!accessible(field)->state().multiLine);

    QCOMPARE(accessible(date)->role(), QAccessible::SpinBox);
    QCOMPARE(accessible(date)->text(QAccessible::Value), date->text());
    QCOMPARE(offered(date), date->text());
    // Its value is its date as a number, yyyymmdd; a reader's number sets the date it stands for,
    // and one that stands for none changes nothing.
    QAccessibleValueInterface *value = accessible(date)->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toDouble(), 20261217.0);
    value->setCurrentValue(20270105.0);
    QCOMPARE(date->date(), QDate(2027, 1, 5));
    value->setCurrentValue(20271305.0);
    QCOMPARE(date->date(), QDate(2027, 1, 5));

    QCOMPARE(accessible(message)->text(QAccessible::Name), QStringLiteral("AI Response"));
    QVERIFY(accessible(message)->state().readOnly);
    QVERIFY(accessible(message)->state().multiLine);
    QVERIFY(!accessible(message)->editableTextInterface());
    QCOMPARE(offered(message), QStringLiteral("An answer."));

    QVERIFY(accessible(prompt)->state().multiLine);
    QVERIFY(accessible(prompt)->state().editable);
    QVERIFY(accessible(prompt)->editableTextInterface());
}

// A character's place on the screen is where the control draws it: inside the control, the
// second character right of the first; none past the end.
void TextAccessiblesTest::charactersAreFoundOnScreen()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QLineEdit *field = LineEditAccessible::newLineEdit(&window);
    field->setText(QStringLiteral("Fix Grammar"));
    auto *message = new MessageText(QStringLiteral("Fix Grammar"), QStringLiteral("AI Response"), &window);
    layout->addWidget(field);
    layout->addWidget(message);
    window.resize(400, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    for (QWidget *control : {static_cast<QWidget *>(field), static_cast<QWidget *>(message)}) {
        QAccessibleTextInterface *text = accessible(control)->textInterface();
        const QRect first = text->characterRect(0);
        const QRect second = text->characterRect(1);
        const QRect onScreen(control->mapToGlobal(QPoint(0, 0)), control->size());
        QVERIFY2(onScreen.contains(first.center()), qPrintable(control->metaObject()->className()));
        QVERIFY(second.left() >= first.right() - 1);
        QCOMPARE(text->characterRect(12), QRect());
        QVERIFY2(text->offsetAtPoint(second.center()) >= 1, qPrintable(control->metaObject()->className()));
    }
}

QTEST_MAIN(TextAccessiblesTest)
#include "tst_text_accessibles.moc"
