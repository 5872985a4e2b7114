#include "core/platform/AccessibleSelection.h"
#include "platform/AtSpiScreenReaderPresence.h"
#include "platform/AtSpiSelectedText.h"
#include "AccessibleStandIn.h"
#include "TestEnvironment.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QHash>
#include <QTest>

#include <chrono>
#include <optional>

using namespace vantrel;
using namespace std::chrono_literals;
using platform::SelectionReading;
using Kind = SelectionReading::Kind;

using testing::AccessibleStandIn;
using Control = testing::AccessibleControl;
using Tree = testing::AccessibleTree;
using namespace testing::atspi;

namespace {

QString path(const QString &name)
{
    return AccessibleStandIn::path(name);
}

// An application with one window holding the given controls under its root; the first named
// control holds the others.
Tree oneWindow(const QList<std::pair<QString, Control>> &controls)
{
    Tree tree;
    tree.insert(AccessibleStandIn::kRoot, Control{0, {}, {path("window")}, {}, {}});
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

// What the reader's side reads of the application's focused control, the application on the bus
// and embedded in the registry; nothing when either step failed.
std::optional<SelectionReading> readFrom(AccessibleStandIn &application)
{
    platform::AtSpiScreenReaderPresence presence;
    if (!testing::waitUntil([&] { return !presence.busConnectionName().isEmpty(); }, 10000)) {
        qWarning("the accessibility bus was not joined");
        return std::nullopt;
    }
    if (!application.embed(AccessibleStandIn::busAddress()))
        return std::nullopt;
    platform::AtSpiSelectedText selected(&presence);
    return testing::await(selected.selectedText(QCoreApplication::applicationPid(), 2000ms));
}

// What the front application's focused control says of its selection.
void AccessibleSelectionTest::whatTheFocusedControlTells()
{
    QFETCH(Tree, tree);
    QFETCH(SelectionReading, reading);
    AccessibleStandIn application(tree);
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
    Tree tree;
    tree.insert(AccessibleStandIn::kRoot, Control{0, {}, {path("toolbox"), path("editor")}, {}, {}});
    QStringList buttons;
    for (int i = 0; i < 500; ++i) {
        buttons.append(path(QStringLiteral("button%1").arg(i)));
        tree.insert(buttons.constLast(), Control{kPushButton, {kShowing}, {}, {}, {}});
    }
    tree.insert(path("toolbox"), Control{kFrame, {kShowing}, buttons, {}, {}});
    tree.insert(path("editor"), Control{kFrame, {kActive, kShowing}, {path("field")}, {}, {}});
    tree.insert(path("field"), Control{kEntry, {kFocused, kShowing, kEditable}, {}, "words in the editor", std::pair{0, 5}});
    AccessibleStandIn application(tree);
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
    QTest::addColumn<QString>("focusedNow");     // a control with the focus now, though not told
    QTest::newRow("a text field") << QStringList{"field"} << SelectionReading{Kind::Selected, "words"} << 0 << false
                                  << QString();
    QTest::newRow("a password field") << QStringList{"password"} << SelectionReading{Kind::Withheld, {}} << 1 << true
                                      << QString();
    QTest::newRow("a text field after the password field")
        << QStringList{"password", "field"} << SelectionReading{Kind::Selected, "words"} << 1 << false << QString();
    // Told last: the field with the focus before the keys took it, not the one before that.
    QTest::newRow("the password field after a text field")
        << QStringList{"field", "password"} << SelectionReading{Kind::Withheld, {}} << 1 << true << QString();
    // A browser moves the focus from its address bar to the page it opens without telling.
    QTest::newRow("another control has the focus now")
        << QStringList{"field"} << SelectionReading{Kind::Selected, "another"} << 0 << false << QString("other");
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
    QFETCH(QString, focusedNow);
    Tree tree;
    tree.insert(AccessibleStandIn::kRoot, Control{0, {}, {path("window")}, {}, {}});
    tree.insert(path("window"), Control{kFrame, {kShowing}, {path("field"), path("password"), path("other")}, {}, {}});
    tree.insert(path("other"), Control{kEntry, {kShowing, kEditable}, {}, "another field", std::pair{0, 7}});
    tree.insert(path("field"), Control{kEntry, {kShowing, kEditable}, {}, "words in the field", std::pair{0, 5}});
    tree.insert(path("password"), Control{kPasswordText, {kShowing, kEditable}, {}, QString(9, QChar(0x25CF)), std::pair{0, 9}});
    if (!focusedNow.isEmpty())
        tree[path(focusedNow)].states.append(kFocused);
    AccessibleStandIn application(tree);
    platform::AtSpiScreenReaderPresence presence;
    QVERIFY(testing::waitUntil([&] { return !presence.busConnectionName().isEmpty(); }, 10000));
    QVERIFY(application.embed(AccessibleStandIn::busAddress()));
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
