#include "core/platform/AccessibleSelection.h"
#include "platform/AtSpiScreenReaderPresence.h"
#include "platform/AtSpiSelectedText.h"
#include "AccessibleStandIn.h"
#include "TestEnvironment.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTest>

#include <algorithm>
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

// Roles a browser gives parts of a page, as the bus numbers them.
constexpr uint kCheckBox = 7;
constexpr uint kComboBox = 11;
constexpr uint kMenu = 33;
constexpr uint kMenuItem = 35;
constexpr uint kListItem = 32;
constexpr uint kStatic = 116;

// A documentation page selected whole (Ctrl+A), as Chromium tells it: a hidden check box and a
// header with a search field first (neither tells a selection), a language menu whose options
// tell theirs, the chapter, the footer.
Tree documentationPage()
{
    const QString embedded(QChar(0xFFFC));
    return oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {path("toggle"), path("header"), path("main"), path("footer")},
                                       embedded.repeated(4), std::pair{0, 4}, -1}},
                      {"toggle", Control{kCheckBox, {kShowing}, {}, QString(), {}}},
                      {"header", Control{kParagraph, {kShowing}, {path("form"), path("language")}, "Acme Docs" + embedded + embedded,
                                         std::pair{0, 11}}},
                      {"language", Control{kComboBox, {kShowing}, {path("menu")}, embedded, std::pair{0, 1}}},
                      {"menu", Control{kMenu, {}, {path("english"), path("german")}, embedded + embedded, std::pair{0, 2}}},
                      {"english", Control{kMenuItem, {}, {}, "English", std::pair{0, 7}}},
                      {"german", Control{kMenuItem, {kShowing}, {}, "Deutsch", std::pair{0, 7}}},
                      {"form", Control{kParagraph, {kShowing}, {path("search")}, embedded, std::pair{0, 1}}},
                      {"search", Control{kEntry, {kShowing, kEditable}, {}, "typed-Secret-1", std::pair{0, 14}}},
                      {"main", Control{kParagraph, {kShowing}, {path("p1"), path("p2")}, embedded + embedded, std::pair{0, 2}}},
                      {"p1", Control{kParagraph, {kShowing}, {}, "Install the package.", std::pair{0, 20}}},
                      {"p2", Control{kParagraph, {kShowing}, {}, "Then open the settings.", std::pair{0, 23}}},
                      {"footer", Control{kParagraph, {kShowing}, {path("copyright")}, embedded, std::pair{0, 1}}},
                      {"copyright", Control{kParagraph, {kShowing}, {}, "Copyright 2026 Acme.", std::pair{0, 20}}}});
}

// Where parts tell their selection, by path.
using Selections = QHash<QString, std::pair<int, int>>;

// A selection over several parts, as the reading tells it: the words of its parts, in order.
SelectionReading acrossParts(const QStringList &words)
{
    SelectionReading reading{Kind::AcrossParts};
    reading.partWords = words;
    return reading;
}

// A long article as a browser serves it: a page of sections, each a heading and paragraphs; each
// part stands as a placeholder in the text of what holds it, found through its hypertext, and
// each text stands again in text leaves that no placeholder stands for. Every other paragraph
// holds a link. `selections`: where each part tells its selection, by path.
Tree article(int sections, int paragraphs, const Selections &selections)
{
    const QChar embedded(0xFFFC);
    Tree tree = oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {}, QString(), {}, -1}}});
    const auto add = [&](const QString &name, Control control, const QString &holder) {
        control.selection = selections.contains(path(name)) ? std::optional(selections.value(path(name))) : std::nullopt;
        tree.insert(path(name), control);
        Control &held = tree[path(holder)];
        held.children.append(path(name));
        held.links.append(path(name));
        held.text = held.text.value_or(QString()) + embedded;
    };
    const auto leaf = [&](const QString &holder, const QString &text) {
        const QString name = holder + QStringLiteral("_leaf%1").arg(tree[path(holder)].children.size());
        tree.insert(path(name), Control{kParagraph, {kShowing}, {}, text, {}});
        tree[path(holder)].children.append(path(name));
    };
    for (int s = 0; s < sections; ++s) {
        const QString section = QStringLiteral("s%1").arg(s);
        add(section, Control{kParagraph, {kShowing}, {}, QString(), {}}, "page");
        const QString heading = section + "h";
        add(heading, Control{kParagraph, {kShowing}, {}, QStringLiteral("Heading %1").arg(s), {}}, section);
        leaf(heading, QStringLiteral("Heading %1").arg(s));
        for (int p = 0; p < paragraphs; ++p) {
            const QString paragraph = section + QStringLiteral("p%1").arg(p);
            const QString said = QStringLiteral("Section %1 paragraph %2 says ").arg(s).arg(p);
            if (p % 2) {
                add(paragraph, Control{kParagraph, {kShowing}, {}, said + "quarterly words here.", {}}, section);
                leaf(paragraph, said + "quarterly words here.");
                continue;
            }
            add(paragraph, Control{kParagraph, {kShowing}, {}, said, {}}, section);
            leaf(paragraph, said);
            add(paragraph + "a", Control{kParagraph, {kShowing}, {}, QStringLiteral("link %1.%2").arg(s).arg(p), {}}, paragraph);
            leaf(paragraph + "a", QStringLiteral("link %1.%2").arg(s).arg(p));
            Control &held = tree[path(paragraph)];
            held.text = *held.text + " and some quarterly words here.";
            leaf(paragraph, " and some quarterly words here.");
        }
    }
    if (selections.contains(path("page")))
        tree[path("page")].selection = selections.value(path("page"));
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
    void aLongPagesSelectionIsFollowed_data();
    void aLongPagesSelectionIsFollowed();
    void anApplicationThatLeavesTellsNothing_data();
    void anApplicationThatLeavesTellsNothing();
    void theActiveWindowIsSearchedFirst();
    void theControlThatHadTheFocus_data();
    void theControlThatHadTheFocus();
    void theControlToldLastWhileTheKeysAreHeld_data();
    void theControlToldLastWhileTheKeysAreHeld();
    void aFlatPagesSelectionIsAskedBeforeItsParts();
    void theApplicationInFront_data();
    void theApplicationInFront();
    void aPagesFocusGainGoesWithItsSelection();
    void aPasswordFieldStaysOne();
    void passwordFieldsOutlastOtherApplicationsFocus();
    void passwordFactsOutlastFocusMovesAndApplications_data();
    void passwordFactsOutlastFocusMovesAndApplications();
};

void AccessibleSelectionTest::whatTheFocusedControlTells_data()
{
    QTest::addColumn<Tree>("tree");
    QTest::addColumn<SelectionReading>("reading");
    QTest::addColumn<QString>("words"); // a page's own words, where it told nothing
    const QString paragraphText = "The quarterly report is late.";
    const QString embedded(QChar(0xFFFC));
    const SelectionReading pageUntold{Kind::PageUntold};
    // A page selected whole (Ctrl+A, or from one paragraph into the next): the document offers
    // its text, and neither it nor any paragraph reports a selection. Its words are read instead,
    // each part's where its placeholder stands; a field's content is none of them.
    QTest::newRow("page selected across its paragraphs")
        << oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {path("p1"), path("p2"), path("field")},
                                       embedded + embedded + embedded, {}, -1}},
                      {"p1", Control{kParagraph, {kShowing}, {path("link")}, "See " + embedded + " now.", {}}},
                      {"link", Control{kParagraph, {kShowing}, {}, "the report", {}}},
                      {"p2", Control{kParagraph, {kShowing}, {}, paragraphText, {}}},
                      {"field", Control{kEntry, {kShowing, kEditable}, {}, "typed-Secret-1", {}}}})
        << pageUntold << "See the report now." + paragraphText;
    // After a double-clicked word and a click elsewhere, the document tells its selection as the
    // paragraph's placeholder, and the paragraph tells the word.
    QTest::newRow("a word told by the paragraph the page's selection stands for")
        << oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {path("p1"), path("p2")}, embedded + embedded,
                                       std::pair{0, 1}}},
                      {"p1", Control{kParagraph, {kShowing}, {}, paragraphText, std::pair{4, 13}}},
                      {"p2", Control{kParagraph, {kShowing}, {}, paragraphText, {}}}})
        << SelectionReading{Kind::Selected, "quarterly"} << QString();
    // Over two paragraphs: what the first holds of it and what the last does are its two ends.
    QTest::newRow("a selection over two paragraphs told as placeholders")
        << oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {path("p1"), path("p2")}, embedded + embedded,
                                       std::pair{0, 2}}},
                      {"p1", Control{kParagraph, {kShowing}, {}, paragraphText, std::pair{4, 29}}},
                      {"p2", Control{kParagraph, {kShowing}, {}, paragraphText, std::pair{0, 3}}}})
        << acrossParts({"quarterly report is late.", "The"}) << QString();
    // Chromium after Ctrl+A: the document tells its selection as its parts' placeholders, each
    // part tells its own, and each part's text stands again in a text leaf inside it.
    QTest::newRow("page selected whole, as Chromium tells it")
        << oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {path("h"), path("p1")}, embedded + embedded,
                                       std::pair{0, 2}, 2}},
                      {"h", Control{kParagraph, {kShowing}, {path("hText")}, "Report", std::pair{0, 6}, -1}},
                      {"hText", Control{kParagraph, {kShowing}, {}, "Report", std::pair{0, 6}, -1}},
                      {"p1", Control{kParagraph, {kShowing}, {path("p1Text")}, paragraphText, std::pair{0, 29}, -1}},
                      {"p1Text", Control{kParagraph, {kShowing}, {}, paragraphText, std::pair{0, 29}, -1}}})
        << acrossParts({"Report", paragraphText}) << QString();
    // A field, a check box at an end: passed over to the nearest words; the field's text is never
    // read.
    QTest::newRow("page selected whole past a check box and a search field")
        << documentationPage() << acrossParts({"\uFFFC", "Acme Docs", "Install the package.", "Then open the settings.", "Copyright 2026 Acme."})
        << QString();
    // A list item's marker is a part of its own, inside the item whose text shows it: known from
    // that part, whatever its style.
    Tree lists = oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {path("list")}, embedded, std::pair{0, 1}, -1}},
                            {"list", Control{kParagraph, {kShowing}, {path("i1"), path("i2")}, embedded + embedded, std::pair{0, 2}}},
                            {"i1", Control{kListItem, {kShowing}, {path("m1"), path("t1")}, "\u03B1. alpha item words", std::pair{0, 19}}},
                            {"m1", Control{kStatic, {kShowing}, {}, "\u03B1. ", std::pair{0, 3}}},
                            {"t1", Control{kStatic, {kShowing}, {}, "alpha item words", std::pair{0, 16}}},
                            {"i2", Control{kListItem, {kShowing}, {path("m2"), path("t2")}, "aa. alpha entry number 27", std::pair{0, 25}}},
                            {"m2", Control{kStatic, {kShowing}, {}, "aa. ", std::pair{0, 4}}},
                            {"t2", Control{kStatic, {kShowing}, {}, "alpha entry number 27", std::pair{0, 21}}}});
    lists[path("m1")].attributes.insert("tag", "::marker");
    lists[path("m2")].attributes.insert("tag", "::marker");
    QTest::newRow("list items whose markers are parts of their own") << lists << acrossParts({"alpha item words", "alpha entry number 27"})
                                                                      << QString();
    // Firefox shows a list item's marker, and a label or counter a page's style puts before a
    // heading or paragraph, in the text of the part, as a run of generated text.
    Tree generated = oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {path("list"), path("h"), path("note")},
                                                 embedded.repeated(3), std::pair{0, 3}, -1}},
                                {"list", Control{kParagraph, {kShowing}, {path("i1"), path("i2")}, embedded + embedded, std::pair{0, 2}}},
                                {"i1", Control{kListItem, {kShowing}, {}, "\u03B1. alpha item words", std::pair{0, 19}}},
                                {"i2", Control{kListItem, {kShowing}, {}, "1. arabic first item", std::pair{0, 20}}},
                                {"h", Control{kParagraph, {kShowing}, {}, "Step 1. Install", std::pair{0, 15}}},
                                {"note", Control{kParagraph, {kShowing}, {}, "Note: Closing words here.", std::pair{0, 25}}}});
    generated[path("i1")].generated = {{0, 3}};
    generated[path("i2")].generated = {{0, 3}};
    generated[path("h")].generated = {{0, 8}};
    generated[path("note")].generated = {{0, 6}};
    QTest::newRow("generated text told as a run of its own")
        << generated << acrossParts({"alpha item words", "arabic first item", "Install", "Closing words here."}) << QString();
    // A drag begun right of a line's end: the first block tells a selection that holds nothing,
    // and the words are the next block's alone.
    QTest::newRow("a drag begun right of a line's end")
        << oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {path("h"), path("p1"), path("p2")}, embedded.repeated(3),
                                       std::pair{1, 3}, -1}},
                      {"h", Control{kParagraph, {kShowing}, {}, "Drag", {}}},
                      {"p1", Control{kParagraph, {kShowing}, {}, "Short line one.", std::pair{15, 15}}},
                      {"p2", Control{kParagraph, {kShowing}, {}, paragraphText, std::pair{0, 17}}}})
        << acrossParts({"The quarterly rep"}) << QString();
    // A triple-clicked paragraph that holds inline code: each code part read.
    Tree code = oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {path("p")}, embedded, std::pair{0, 1}, -1}}});
    QString said = "Call ";
    QStringList codeWords{"Call "};
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("code%1").arg(i);
        const QString call = QStringLiteral("f%1()").arg(i);
        code.insert(path(name), Control{kStatic, {kShowing}, {}, call, std::pair{0, int(call.size())}});
        said += embedded + (i < 5 ? QStringLiteral(" then ") : QStringLiteral(" at the end."));
        codeWords << call << (i < 5 ? QStringLiteral(" then ") : QStringLiteral(" at the end."));
        code[path("p")].children.append(path(name));
    }
    code[path("p")].role = kParagraph;
    code[path("p")].states = {kShowing};
    code[path("p")].text = said;
    code[path("p")].selection = std::pair{0, int(said.size())};
    QTest::newRow("a paragraph with inline code") << code << acrossParts(codeWords) << QString();
    // Past the bound on controls nothing is told, however the page was selected.
    Tree large = oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {}, QString(), {}, -1}}});
    for (int i = 0; i < 450; ++i) {
        const QString name = QStringLiteral("p%1").arg(i);
        large[path("page")].children.append(path(name));
        large[path("page")].text = *large[path("page")].text + embedded;
        large.insert(path(name), Control{kParagraph, {kShowing}, {}, paragraphText, {}});
    }
    QTest::newRow("a page larger than the search") << large << SelectionReading{Kind::Untold} << QString();
    // The bound on a page's characters holds for the page, however its parts stand: here in two
    // generations, each within it.
    const QString half(660000, QChar('w'));
    QTest::newRow("a page longer than the bound on characters")
        << oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {path("p1")}, half + embedded, {}, -1}},
                      {"p1", Control{kParagraph, {kShowing}, {}, half, {}, -1}}})
        << SelectionReading{Kind::Untold} << QString();
    // The caret moved after Ctrl+A (a reader's browse mode, Escape, a click): the page tells where
    // its caret is, and its selection that follows the mouse is an older one.
    QTest::newRow("page whose selection was cleared")
        << oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {path("p1"), path("p2")}, embedded + embedded, {}, 0}},
                      {"p1", Control{kParagraph, {kShowing}, {}, paragraphText, {}, 12}},
                      {"p2", Control{kParagraph, {kShowing}, {}, paragraphText, {}, -1}}})
        << SelectionReading{Kind::NothingSelected, {}} << QString();
    QTest::newRow("page selected whole, no caret anywhere")
        << oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {path("p1")}, embedded, {}, -1}},
                      {"p1", Control{kParagraph, {kShowing}, {}, paragraphText, {}, -1}}})
        << pageUntold << paragraphText;
    // A button, a terminal's drawing: no text of its own tells what is selected around it.
    QTest::newRow("a control without text") << oneWindow({{"button", Control{kPushButton, {kFocused, kShowing}, {}, {}, {}}}})
                                            << SelectionReading{Kind::NoTextOfItsOwn} << QString();
    QTest::newRow("a word in a paragraph of the page")
        << oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {path("p1")}, embedded, {}}},
                      {"p1", Control{kParagraph, {kShowing}, {}, paragraphText, std::pair{4, 13}}}})
        << SelectionReading{Kind::Selected, "quarterly"} << QString();
    // A text field tells its own selection: the user cleared it.
    QTest::newRow("text field, selection cleared")
        << oneWindow({{"field", Control{kEntry, {kFocused, kShowing, kEditable}, {}, paragraphText, {}}}})
        << SelectionReading{Kind::NothingSelected, {}} << QString();
    QTest::newRow("text field, a word selected")
        << oneWindow({{"field", Control{kEntry, {kFocused, kShowing, kEditable}, {}, paragraphText, std::pair{24, 28}}}})
        << SelectionReading{Kind::Selected, "late"} << QString();
    // A focused part of a page (a reader's browse mode gives a link the focus as its caret enters
    // it) tells only its own share of the page's selection, without a placeholder: the page is read.
    QTest::newRow("a selection out of a focused link")
        << oneWindow({{"page", Control{kDocumentWeb, {kShowing}, {path("p1")}, embedded, std::pair{0, 1}, 0}},
                      {"p1", Control{kParagraph, {kShowing}, {path("link")}, "Some text before " + embedded + " road and on.",
                                     std::pair{10, 23}, 23}},
                      {"link", Control{kParagraph, {kFocused, kShowing}, {}, "two for the", std::pair{0, 11}, -1}}})
        << acrossParts({"before ", "two for the", " road"}) << QString();
    QTest::newRow("five lines that end in a focused summary")
        << oneWindow({{"page", Control{kDocumentWeb, {kShowing}, {path("p1"), path("details")}, embedded + embedded,
                                       std::pair{0, 2}, 1}},
                      {"p1", Control{kParagraph, {kShowing}, {}, "Line four of five.", std::pair{0, 18}, -1}},
                      {"details", Control{kParagraph, {kShowing}, {path("summary")}, embedded, std::pair{0, 1}, 0}},
                      {"summary", Control{kPushButton, {kFocused, kShowing}, {}, "Second summary words", std::pair{0, 10}, 10}}})
        << acrossParts({"Line four of five.", "\uFFFC"}) << QString();
    // Emoji: characters of two UTF-16 units, told by their code points on the bus. Chromium tells
    // a selection's offsets counted twice, one character short for each such character before
    // them, while its text, its character count and its caret count code points; where the caret
    // cannot tell which count holds, nothing is sent.
    const QString plain = QString::fromUtf16(u"plain \U0001F600 then papa here");
    const QString every = QString::fromUtf16(u"all \U0001F600\u2764\uFE0F\U0001F44D\U0001F3FD\U0001F468\u200D\U0001F469\u200D\U0001F467"
                                             u"\U0001F1EB\U0001F1F7 then papa here");
    const auto paragraph = [&](const QString &text, std::pair<int, int> selection, int caret, int pageCaret) {
        return oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {path("p1"), path("p2")}, embedded + embedded,
                                           std::pair{0, 1}, pageCaret}},
                          {"p1", Control{kParagraph, {kShowing}, {}, text, selection, caret}},
                          {"p2", Control{kParagraph, {kShowing}, {}, paragraphText, {}, -1}}});
    };
    QTest::newRow("a word after an emoji, as Chromium tells it")
        << paragraph(plain, {12, 16}, 17, 0) << SelectionReading{Kind::Selected, "papa"} << QString();
    QTest::newRow("that word selected backwards") << paragraph(plain, {12, 16}, 13, 0) << SelectionReading{Kind::Selected, "papa"}
                                                  << QString();
    QTest::newRow("a word after emoji of every kind in a field")
        << oneWindow({{"field", Control{kEntry, {kFocused, kShowing, kEditable}, {},
                                        QString::fromUtf16(u"field \U0001F600\u2764\uFE0F\U0001F44D\U0001F3FD then papa here"),
                                        std::pair{14, 18}, 21}}})
        << SelectionReading{Kind::Selected, "papa"} << QString();
    // Its caret is in the next paragraph: the page's, past this one, puts its end at its end.
    QTest::newRow("a triple-clicked paragraph after emoji")
        << paragraph(every, {0, 23}, -1, 1) << SelectionReading{Kind::Selected, every} << QString();
    QTest::newRow("a paragraph after emoji, no caret anywhere") << paragraph(every, {0, 23}, -1, -1)
                                                                << SelectionReading{Kind::Untold} << QString();
    // Backwards from after the emoji to the paragraph's start: the caret stands at an end that
    // both counts share.
    QTest::newRow("backwards over an emoji to the start") << paragraph(plain, {0, 16}, 0, 0) << SelectionReading{Kind::Untold}
                                                          << QString();
    // An application whose offsets all count code points: its selection stands as told.
    QTest::newRow("a word after an emoji, counted alike") << paragraph(plain, {13, 17}, 17, 0)
                                                          << SelectionReading{Kind::Selected, "papa"} << QString();
    // Firefox counts UTF-16 units: it puts U+FEFF after each emoji's character so that its offsets
    // count its text. The padding is no part of what the user selected.
    QTest::newRow("an emoji and words, as Firefox pads them")
        << paragraph(QString::fromUtf16(u"plain \U0001F600\uFEFF then papa here"), {6, 13}, 13, 0)
        << SelectionReading{Kind::Selected, QString::fromUtf16(u"\U0001F600 then")} << QString();
    // A password field's mask is no selection, and neither is its content.
    QTest::newRow("password field, all selected")
        << oneWindow({{"password", Control{kPasswordText, {kFocused, kShowing, kEditable}, {},
                                           QString(14, QChar(0x25CF)), std::pair{0, 14}}}})
        << SelectionReading{Kind::Withheld, {}} << QString();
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
    return testing::await(selected.selectedText({QCoreApplication::applicationPid()}, 2000ms));
}

// What the front application's focused control says of its selection.
void AccessibleSelectionTest::whatTheFocusedControlTells()
{
    QFETCH(Tree, tree);
    QFETCH(SelectionReading, reading);
    QFETCH(QString, words);
    AccessibleStandIn application(tree);
    const std::optional<SelectionReading> got = readFrom(application);
    QVERIFY(got);
    const SelectionReading &read = *got;
    QCOMPARE(int(read.kind), int(reading.kind));
    QCOMPARE(read.text, reading.text);
    QCOMPARE(read.partWords, reading.partWords);
    if (!words.isEmpty())
        QCOMPARE(QString(read.pageText).remove('\n'), words);
}

void AccessibleSelectionTest::aLongPagesSelectionIsFollowed_data()
{
    QTest::addColumn<Selections>("selections");
    QTest::addColumn<SelectionReading>("reading");
    // 20 sections of a heading and 80 paragraphs: 5,663 parts. The selection is deep in the page,
    // as a word in view halfway down a long article is.
    const QString said = "Section 12 paragraph 30 says ";
    const int quarterly = int(QString(" and some ").size()) + int(said.size()) + 1;
    QTest::newRow("a double-clicked word")
        << Selections{{path("page"), {12, 13}},
                                               {path("s12"), {31, 32}},
                                               {path("s12p30"), {quarterly, quarterly + 9}}}
        << SelectionReading{Kind::Selected, "quarterly"};
    const QString paragraph = "Section 12 paragraph 31 says quarterly words here.";
    QTest::newRow("a triple-clicked paragraph")
        << Selections{{path("page"), {12, 13}},
                                               {path("s12"), {32, 33}},
                                               {path("s12p31"), {0, int(paragraph.size())}}}
        << SelectionReading{Kind::Selected, paragraph};
    // From a word after a paragraph's link into the next paragraph.
    QTest::newRow("a drag across two paragraphs")
        << Selections{{path("page"), {12, 13}},
                                               {path("s12"), {31, 33}},
                                               {path("s12p30"), {quarterly, quarterly + 21}},
                                               {path("s12p31"), {0, 7}}}
        << acrossParts({"quarterly words here.", "Section"});
    // Ctrl+A: every part tells its selection; the two ends are the first heading and the last
    // paragraph, four parts down each.
    const QString last = "Section 19 paragraph 79 says quarterly words here.";
    Selections whole{{path("page"), {0, 20}}};
    for (int s = 0; s < 20; ++s)
        whole.insert(path(QStringLiteral("s%1").arg(s)), {0, 81});
    whole.insert(path("s0h"), {0, 9});
    whole.insert(path("s19p79"), {0, int(last.size())});
    QTest::newRow("the whole page") << whole << acrossParts({"Heading 0", last});
}

// A selection on a page of thousands of parts is followed down to where the page puts it: what is
// asked is the selection's depth and what it holds, never the page's size, within the copy's time.
void AccessibleSelectionTest::aLongPagesSelectionIsFollowed()
{
    QFETCH(Selections, selections);
    QFETCH(SelectionReading, reading);
    AccessibleStandIn application(article(20, 80, selections));
    QVERIFY(application.tree().size() > 5000);
    platform::AtSpiScreenReaderPresence presence;
    QVERIFY(testing::waitUntil([&] { return !presence.busConnectionName().isEmpty(); }, 10000));
    QVERIFY(application.embed(AccessibleStandIn::busAddress()));
    platform::AtSpiSelectedText selected(&presence);
    QElapsedTimer took;
    took.start();
    // The time the capture gives a reading: the parts between a selection's ends are read with what
    // its ends leave of it, and no more.
    constexpr std::chrono::milliseconds copyDeadline{750};
    const SelectionReading got = testing::await(selected.selectedText({QCoreApplication::applicationPid()}, copyDeadline));
    const qint64 elapsed = took.elapsed();
    QCOMPARE(int(got.kind), int(reading.kind));
    QCOMPARE(got.text, reading.text);
    QCOMPARE(got.partWords, reading.partWords);
    // Over several parts, the parts between its ends are read too, as far as the bound on them
    // (48 parts, some ten questions each).
    const int questionsAtMost = reading.kind == Kind::AcrossParts ? 100 + 48 * 10 : 100;
    QVERIFY2(application.asked() < questionsAtMost, qPrintable(QStringLiteral("%1 questions").arg(application.asked())));
    // Within the copy's deadline, which a busy machine's answers must also keep to (an answer is
    // given up to 100 ms past it to arrive).
    QVERIFY2(elapsed < copyDeadline.count() + 100, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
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
    // Chromium keeps its window active and the page focused while the keys hold the keyboard, and
    // its address bar, the focus gone from it untold, tells a selection of its own (the address).
    if (!focusedNow.isEmpty()) {
        tree[path(focusedNow)].states.append(kFocused);
        tree[path("window")].states.append(kActive);
    }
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
    const SelectionReading got = testing::await(selected.selectedText({QCoreApplication::applicationPid()}, 2000ms));
    QCOMPARE(int(got.kind), int(reading.kind));
    QCOMPARE(got.text, reading.text);
    QCOMPARE(got.passwordFocus.size(), passwordSpans);
    if (passwordSpans > 0) {
        QVERIFY(got.passwordFocus.constLast().first <= std::chrono::steady_clock::now());
        QCOMPARE(got.passwordFocus.constLast().second == SelectionReading::Moment::max(), lastSpanOpen);
    }
}

void AccessibleSelectionTest::theApplicationInFront_data()
{
    QTest::addColumn<qint64>("process");       // the process the window names
    QTest::addColumn<bool>("byActiveWindow");
    QTest::addColumn<bool>("activeWindow");    // the application's window is active, as the bus tells
    QTest::addColumn<int>("kind");
    const qint64 ours = QCoreApplication::applicationPid();
    // A sandboxed program's window names a process of its own process-id space.
    const qint64 elsewhere = ours + 100000;
    QTest::newRow("its process") << ours << true << false << int(Kind::Selected);
    QTest::newRow("a sandboxed program, its window active") << elsewhere << true << true << int(Kind::Selected);
    QTest::newRow("a sandboxed program, no window active") << elsewhere << true << false << int(Kind::NotOnBus);
    // A program known to stay off the bus: the bus's active window is someone else's.
    QTest::newRow("looked for by its process alone") << elsewhere << false << true << int(Kind::NotOnBus);
}

// The application in front is the one that runs as the window's process, else the one whose
// window the bus calls active.
void AccessibleSelectionTest::theApplicationInFront()
{
    QFETCH(qint64, process);
    QFETCH(bool, byActiveWindow);
    QFETCH(bool, activeWindow);
    QFETCH(int, kind);
    Tree tree = oneWindow({{"field", Control{kEntry, {kFocused, kShowing, kEditable}, {}, "words in the field", std::pair{0, 5}}}});
    if (!activeWindow)
        tree[path("window")].states.removeAll(kActive);
    AccessibleStandIn application(tree);
    platform::AtSpiScreenReaderPresence presence;
    QVERIFY(testing::waitUntil([&] { return !presence.busConnectionName().isEmpty(); }, 10000));
    QVERIFY(application.embed(AccessibleStandIn::busAddress()));
    platform::AtSpiSelectedText selected(&presence);
    const SelectionReading got = testing::await(selected.selectedText({process, byActiveWindow}, 2000ms));
    QCOMPARE(int(got.kind), kind);
    QCOMPARE(got.text, kind == int(Kind::Selected) ? QString("words") : QString());
}

namespace {
// A sign-in form: a password field, a "show password" switch, and a page.
Tree signInForm()
{
    Tree tree;
    tree.insert(AccessibleStandIn::kRoot, Control{0, {}, {path("window")}, {}, {}});
    tree.insert(path("window"), Control{kFrame, {kActive, kShowing}, {path("password"), path("page")}, {}, {}});
    tree.insert(path("password"), Control{kPasswordText, {kShowing, kEditable}, {}, QString(9, QChar(0x25CF)), {}});
    tree.insert(path("page"), Control{kDocumentWeb, {kShowing}, {}, "words on the page", {}, -1});
    return tree;
}

// The focus heard: the role of each control that gains it is asked at once.
bool focusHeard(AccessibleStandIn &application, const QString &control)
{
    const int before = application.rolesAsked(path(control));
    return application.tellFocus(path(control))
        && testing::waitUntil([&] { return application.rolesAsked(path(control)) > before; }, 10000);
}
} // namespace

void AccessibleSelectionTest::theControlToldLastWhileTheKeysAreHeld_data()
{
    QTest::addColumn<Tree>("tree");
    QTest::addColumn<SelectionReading>("reading");
    // A window of many buttons beside a text view, as GTK shows it while the keys are held: the
    // window no longer active, and no control focused.
    Tree buttons;
    buttons.insert(AccessibleStandIn::kRoot, Control{0, {}, {path("window")}, {}, {}});
    buttons.insert(path("window"), Control{kFrame, {kShowing}, {path("panel"), path("view")}, {}, {}});
    QStringList panel;
    for (int i = 0; i < 600; ++i) {
        panel.append(path(QStringLiteral("button%1").arg(i)));
        buttons.insert(panel.constLast(), Control{kPushButton, {kShowing}, {}, {}, {}});
    }
    buttons.insert(path("panel"), Control{kFrame, {kShowing}, panel, {}, {}});
    buttons.insert(path("view"), Control{kEntry, {kShowing, kEditable}, {}, "words in the view", std::pair{0, 5}});
    QTest::newRow("a text view beside 600 buttons") << buttons << SelectionReading{Kind::Selected, "words"};
    buttons[path("view")].selection.reset();
    QTest::newRow("nothing selected beside 600 buttons") << buttons << SelectionReading{Kind::NothingSelected, {}};
    // The long article of a browser whose toolkit takes the focus off its page as GTK does.
    const QString said = "Section 12 paragraph 30 says ";
    const int quarterly = int(QString(" and some ").size()) + int(said.size()) + 1;
    Tree page = article(20, 80, {{path("page"), {12, 13}}, {path("s12"), {31, 32}}, {path("s12p30"), {quarterly, quarterly + 9}}});
    page[path("page")].states.removeAll(kFocused);
    page[path("window")].states.removeAll(kActive);
    QTest::newRow("the article whose page lost the focus") << page << SelectionReading{Kind::Selected, "quarterly"};
}

// While the shortcut's keys hold the keyboard, GTK takes the focus off its control and the
// activity off its window: the control told last is read at once, however many controls the
// window holds.
void AccessibleSelectionTest::theControlToldLastWhileTheKeysAreHeld()
{
    QFETCH(Tree, tree);
    QFETCH(SelectionReading, reading);
    const QString told = tree.contains(path("view")) ? QStringLiteral("view") : QStringLiteral("page");
    AccessibleStandIn application(tree);
    platform::AtSpiScreenReaderPresence presence;
    QVERIFY(testing::waitUntil([&] { return !presence.busConnectionName().isEmpty(); }, 10000));
    QVERIFY(application.embed(AccessibleStandIn::busAddress()));
    platform::AtSpiSelectedText selected(&presence);
    QVERIFY(focusHeard(application, told));
    const int before = application.asked();
    const SelectionReading got = testing::await(selected.selectedText({QCoreApplication::applicationPid()}, 2000ms));
    QCOMPARE(int(got.kind), int(reading.kind));
    QCOMPARE(got.text, reading.text);
    const int asked = application.asked() - before;
    QVERIFY2(asked < 40, qPrintable(QStringLiteral("%1 questions").arg(asked)));
}

// A page of thousands of paragraphs side by side tells its selection itself: its list of parts,
// which costs as much as the page is long, is not asked for.
void AccessibleSelectionTest::aFlatPagesSelectionIsAskedBeforeItsParts()
{
    const QChar embedded(0xFFFC);
    Tree tree = oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {}, QString(), std::pair{1500, 1501}, -1}}});
    for (int i = 0; i < 2000; ++i) {
        const QString name = QStringLiteral("p%1").arg(i);
        tree[path("page")].children.append(path(name));
        tree[path("page")].text = *tree[path("page")].text + embedded;
        const QString said = QStringLiteral("Paragraph %1 says quarterly words.").arg(i);
        const auto word = int(said.indexOf("quarterly"));
        tree.insert(path(name), Control{kParagraph, {kShowing}, {}, said, i == 1500 ? std::optional(std::pair{word, word + 9}) : std::nullopt});
    }
    AccessibleStandIn application(tree);
    const std::optional<SelectionReading> got = readFrom(application);
    QVERIFY(got);
    QCOMPARE(int(got->kind), int(Kind::Selected));
    QCOMPARE(got->text, QString("quarterly"));
    QCOMPARE(application.childListsAsked(path("page")), 0);
}

// A page selected over several parts is weighed against when it last gained the focus: another
// window or tab of the same site may hold a selection that begins and ends as this one's does.
void AccessibleSelectionTest::aPagesFocusGainGoesWithItsSelection()
{
    AccessibleStandIn application(documentationPage());
    platform::AtSpiScreenReaderPresence presence;
    QVERIFY(testing::waitUntil([&] { return !presence.busConnectionName().isEmpty(); }, 10000));
    QVERIFY(application.embed(AccessibleStandIn::busAddress()));
    platform::AtSpiSelectedText selected(&presence);
    const auto before = std::chrono::steady_clock::now();
    QVERIFY(focusHeard(application, "page"));
    // The page's focus told as the reading begins is the shortcut's keys' doing (Firefox tells it
    // again as they let the keyboard go): no page the user came to.
    SelectionReading got = testing::await(selected.selectedText({QCoreApplication::applicationPid()}, 2000ms));
    QCOMPARE(int(got.kind), int(Kind::AcrossParts));
    QVERIFY(!got.untoldDocumentFocused);
    // A moment later, it is the page's.
    QTest::qWait(int(2 * SelectionReading::focusNewsMargin.count()));
    got = testing::await(selected.selectedText({QCoreApplication::applicationPid()}, 2000ms));
    QCOMPARE(int(got.kind), int(Kind::AcrossParts));
    QVERIFY(got.untoldDocumentFocused);
    QVERIFY(*got.untoldDocumentFocused >= before);
    QVERIFY(!got.partWords.join(' ').contains("Secret"));
}

// A "show password" switch makes the password field a plain one, its text shown and selectable:
// what it holds is still never read.
void AccessibleSelectionTest::aPasswordFieldStaysOne()
{
    AccessibleStandIn application(signInForm());
    platform::AtSpiScreenReaderPresence presence;
    QVERIFY(testing::waitUntil([&] { return !presence.busConnectionName().isEmpty(); }, 10000));
    QVERIFY(application.embed(AccessibleStandIn::busAddress()));
    platform::AtSpiSelectedText selected(&presence);
    QVERIFY(focusHeard(application, "password"));
    QVERIFY(focusHeard(application, "page"));
    application.setControl(path("password"), Control{kEntry, {kShowing, kEditable, kFocused}, {}, "Old-Secret-Zz9", std::pair{0, 14}});
    QVERIFY(focusHeard(application, "password"));
    const SelectionReading got = testing::await(selected.selectedText({QCoreApplication::applicationPid()}, 2000ms));
    QCOMPARE(int(got.kind), int(Kind::Withheld));
    QCOMPARE(got.text, QString());
}

// Other applications' focus, however often it moves, does not push out what is known of this
// one's password field.
void AccessibleSelectionTest::passwordFieldsOutlastOtherApplicationsFocus()
{
    AccessibleStandIn application(signInForm());
    Tree otherTree = oneWindow({{"a", Control{kEntry, {kShowing, kEditable}, {}, "a", {}}}});
    otherTree.insert(path("b"), Control{kEntry, {kShowing, kEditable}, {}, "b", {}});
    otherTree[path("window")].children.append(path("b"));
    otherTree[path("window")].states.removeAll(kActive);
    AccessibleStandIn other(otherTree);
    platform::AtSpiScreenReaderPresence presence;
    QVERIFY(testing::waitUntil([&] { return !presence.busConnectionName().isEmpty(); }, 10000));
    QVERIFY(application.embed(AccessibleStandIn::busAddress()));
    QVERIFY(other.embed(AccessibleStandIn::busAddress()));
    platform::AtSpiSelectedText selected(&presence);
    QVERIFY(focusHeard(application, "password"));
    QVERIFY(focusHeard(application, "page"));
    for (int i = 0; i < 80; ++i)
        QVERIFY(focusHeard(other, i % 2 ? "a" : "b"));
    const SelectionReading got = testing::await(selected.selectedText({QCoreApplication::applicationPid()}, 2000ms));
    QCOMPARE(int(got.kind), int(Kind::PageUntold));
    QCOMPARE(got.passwordFocus.size(), 1);
    QVERIFY(got.untoldDocumentFocused);
}

void AccessibleSelectionTest::passwordFactsOutlastFocusMovesAndApplications_data()
{
    QTest::addColumn<int>("visits");       // times the password field gained the focus and lost it again
    QTest::addColumn<int>("moves");        // focus moves inside the application after that
    QTest::addColumn<int>("applications"); // other applications after it, each telling one focus change and leaving
    // A keyboard user Tabs through as many links in minutes.
    QTest::newRow("64 focus moves") << 1 << 64 << 0;
    QTest::newRow("80 focus moves") << 1 << 80 << 0;
    QTest::newRow("300 focus moves") << 1 << 300 << 0;
    QTest::newRow("70 other applications") << 1 << 0 << 70;
    QTest::newRow("130 other applications") << 1 << 0 << 130;
    QTest::newRow("40 visits to the password field") << 40 << 0 << 0;
}

// When a password field had the focus, and that it is one, are kept for as long as its application
// is on the bus: however often the focus moves on inside it, and however many other applications
// come and go meanwhile.
void AccessibleSelectionTest::passwordFactsOutlastFocusMovesAndApplications()
{
    QFETCH(int, visits);
    QFETCH(int, moves);
    QFETCH(int, applications);
    Tree tree = signInForm();
    // A control with no text of its own: the selection that follows the mouse is weighed there.
    tree.insert(path("button"), Control{kPushButton, {kShowing, kFocused}, {}, {}, {}});
    tree[path("window")].children.append(path("button"));
    AccessibleStandIn application(tree);
    platform::AtSpiScreenReaderPresence presence;
    QVERIFY(testing::waitUntil([&] { return !presence.busConnectionName().isEmpty(); }, 10000));
    QVERIFY(application.embed(AccessibleStandIn::busAddress()));
    platform::AtSpiSelectedText selected(&presence);
    // A moment in each visit: what the application put in the selection that follows the mouse
    // then is the password field's.
    QList<SelectionReading::Moment> inPasswordField;
    const SelectionReading::Moment before = std::chrono::steady_clock::now();
    for (int i = 0; i < visits; ++i) {
        QVERIFY(focusHeard(application, "password"));
        inPasswordField.append(std::chrono::steady_clock::now());
        QVERIFY(focusHeard(application, "page"));
    }
    // Ending on the button.
    for (int i = moves; i > 0; --i)
        QVERIFY(focusHeard(application, i % 2 ? "button" : "page"));
    if (moves == 0)
        QVERIFY(focusHeard(application, "button"));
    const SelectionReading::Moment after = std::chrono::steady_clock::now();
    for (int i = 0; i < applications; ++i) {
        AccessibleStandIn passing(oneWindow({{"field", Control{kEntry, {kShowing, kEditable}, {}, "words", {}}}}));
        QVERIFY(passing.embed(AccessibleStandIn::busAddress()));
        QVERIFY2(focusHeard(passing, "field"), qPrintable(QStringLiteral("application %1").arg(i + 1)));
    }
    const SelectionReading got = testing::await(selected.selectedText({QCoreApplication::applicationPid()}, 2000ms));
    QCOMPARE(int(got.kind), int(Kind::NoTextOfItsOwn));
    // In a span itself: the visits come closer together than the margin around each.
    const auto inASpan = [&got](SelectionReading::Moment at) {
        return std::any_of(got.passwordFocus.cbegin(), got.passwordFocus.cend(),
                           [at](const SelectionReading::Span &span) { return span.first <= at && at < span.second; });
    };
    for (qsizetype i = 0; i < inPasswordField.size(); ++i)
        QVERIFY2(inASpan(inPasswordField.at(i)), qPrintable(QStringLiteral("visit %1").arg(i + 1)));
    QVERIFY(!inASpan(before));
    QVERIFY(!inASpan(after));
    // Shown as plain text by a "show password" switch, it is still a password field.
    application.setControl(path("button"), Control{kPushButton, {kShowing}, {}, {}, {}});
    application.setControl(path("password"), Control{kEntry, {kShowing, kEditable, kFocused}, {}, "Old-Secret-Zz9", std::pair{0, 14}});
    QVERIFY(focusHeard(application, "password"));
    const SelectionReading shown = testing::await(selected.selectedText({QCoreApplication::applicationPid()}, 2000ms));
    QCOMPARE(int(shown.kind), int(Kind::Withheld));
    QCOMPARE(shown.text, QString());
}

void AccessibleSelectionTest::anApplicationThatLeavesTellsNothing_data()
{
    QTest::addColumn<QString>("member");
    QTest::newRow("asked its role") << "GetRole";
    QTest::newRow("asked what it offers") << "GetInterfaces";
    QTest::newRow("asked how many selections") << "GetNSelections";
    QTest::newRow("asked where its caret is") << "Get";
}

// An application that quits while it is asked told nothing: no word of it says its control has no
// text of its own, which would let the selection that follows the mouse go.
void AccessibleSelectionTest::anApplicationThatLeavesTellsNothing()
{
    QFETCH(QString, member);
    const QString embedded(QChar(0xFFFC));
    AccessibleStandIn application(oneWindow({{"page", Control{kDocumentWeb, {kFocused, kShowing}, {path("p1")}, embedded, {}, -1}},
                                             {"p1", Control{kParagraph, {kShowing}, {}, "words on the page", {}, -1}}}));
    platform::AtSpiScreenReaderPresence presence;
    QVERIFY(testing::waitUntil([&] { return !presence.busConnectionName().isEmpty(); }, 10000));
    QVERIFY(application.embed(AccessibleStandIn::busAddress()));
    platform::AtSpiSelectedText selected(&presence);
    // The window and the page are found first: the application leaves at the question about the page.
    QVERIFY(focusHeard(application, "page"));
    application.leaveWhenAsked(member);
    const SelectionReading got = testing::await(selected.selectedText({QCoreApplication::applicationPid()}, 2000ms));
    QCOMPARE(int(got.kind), int(Kind::Untold));
}

QTEST_GUILESS_MAIN(AccessibleSelectionTest)
#include "tst_x11_accessible_selection.moc"
