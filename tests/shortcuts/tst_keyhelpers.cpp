/*
 * Qt Test cases check how KeyHelpers turns key codes and modifier masks into text and back again.
 * The fixed lookup tables are checked first. Then come single-key labels, modifier-mask labels and
 * multi-step sequences, mostly through data-driven rows that each _data slot fills and its partner
 * slot fetches by column name. The round-trip slots take every code the label table knows, plus a
 * few codes without labels, and require that writing and then reading gives back the same value,
 * so both directions of the vocabulary must change together. ModifierSymbol's wire words are
 * checked last, since the same words appear in sequence text.
 */
#include "shortcuts/KeyHelpers.h"
#include "shortcuts/ModifierSymbol.h"

#include <QTest>

using namespace vantrel;

using Steps = QList<KeyStep>;
// Registers the step list and the optional code as metatypes so they can serve as QTest column
// types and be fetched with QFETCH.
Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(std::optional<qint64>)

class KeyHelpersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tablesHoldTheStoredCodes();
    void everyLabelReadsBackToItsCode();
    void keyCodeReadsWholeLabels_data();
    void keyCodeReadsWholeLabels();
    void labels_data();
    void labels();
    void modifiersLabel_data();
    void modifiersLabel();
    void parseSequence_data();
    void parseSequence();
    void everyStepSurvivesASequence();
    void modifierSymbols();
};

void KeyHelpersTest::tablesHoldTheStoredCodes()
{
    const auto &chars = KeyHelpers::charToKeyCode();
    QCOMPARE(chars.size(), 46);
    QCOMPARE(chars.value("a"), 0);
    QCOMPARE(chars.value("c"), 8);
    QCOMPARE(chars.value("5"), 23);
    QCOMPARE(chars.value("6"), 22);
    QCOMPARE(chars.value("\\"), 42);
    QCOMPARE(chars.value(","), 43);
    QCOMPARE(chars.value("/"), 44);
    QVERIFY(!chars.contains("`"));
    // A set as large as the map proves that no two characters share a code.
    QSet<qint64> values(chars.cbegin(), chars.cend());
    QCOMPARE(values.size(), 46);

    const auto &labels = KeyHelpers::keyCodeToLabel();
    QCOMPARE(labels.size(), 50);
    QCOMPARE(labels.value(36), "Return");
    QCOMPARE(labels.value(49), "Space");
    QCOMPARE(labels.value(51), "Delete");
    QCOMPARE(labels.value(48), "Tab");
    // Codes 50 and 10 have no label of their own, so labelForKeyCode must fall back to the Key(n)
    // form for them, as labels_data expects.
    QVERIFY(!labels.contains(50));
    QVERIFY(!labels.contains(10));
}

void KeyHelpersTest::everyLabelReadsBackToItsCode()
{
    // Every key the vocabulary can write, plus codes without a label of their own.
    QList<qint64> codes = KeyHelpers::keyCodeToLabel().keys();
    // The extra codes have no table entry, so their labels take the Key(n) form and exercise that
    // parser; 255 also covers a three-digit number.
    codes << 10 << 50 << 53 << 117 << 122 << 126 << 127 << 255;
    for (qint64 code : codes) {
        const QString label = KeyHelpers::labelForKeyCode(code);
        QCOMPARE(KeyHelpers::keyCode(label), std::optional<qint64>(code));
        QCOMPARE(KeyHelpers::keyCode(label.toLower()), std::optional<qint64>(code));
        QCOMPARE(KeyHelpers::keyCode("  " + label + "\n"), std::optional<qint64>(code));
    }
}

void KeyHelpersTest::keyCodeReadsWholeLabels_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<std::optional<qint64>>("code");
    // A default-constructed optional marks the rows where keyCode must reject the input.
    const std::optional<qint64> none;
    QTest::newRow("letter with blanks") << " A " << std::optional<qint64>(0);
    QTest::newRow("lower case letter") << "k" << std::optional<qint64>(40);
    // Word labels must match as a whole; reading Space as the letter s would give a different code
    // than 49.
    QTest::newRow("space is not s") << "Space" << std::optional<qint64>(49);
    QTest::newRow("return is not r") << "Return" << std::optional<qint64>(36);
    QTest::newRow("tab is not t") << "Tab" << std::optional<qint64>(48);
    QTest::newRow("delete is not d") << "Delete" << std::optional<qint64>(51);
    QTest::newRow("numbered key is not k") << "Key(50)" << std::optional<qint64>(50);
    QTest::newRow("comma") << "," << std::optional<qint64>(43);
    // Lookups need the whole trimmed label, so two letters, an empty or blank string, or a word
    // with extra letters find nothing.
    QTest::newRow("two letters") << "ab" << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("blanks") << "   " << none;
    QTest::newRow("grave accent") << "`" << none;
    QTest::newRow("accented letter") << "é" << none;
    QTest::newRow("word prefix") << "Spacebar" << none;
    // Key(n) is accepted only for codes without a label of their own, written without leading
    // zeros, not negative and within range.
    QTest::newRow("numbered key that has a label") << "Key(0)" << none;
    QTest::newRow("numbered key with leading zero") << "Key(050)" << none;
    QTest::newRow("negative numbered key") << "Key(-1)" << none;
    QTest::newRow("numbered key too large") << "Key(99999999999)" << none;
}

void KeyHelpersTest::keyCodeReadsWholeLabels()
{
    QFETCH(QString, label);
    QFETCH(std::optional<qint64>, code);
    QCOMPARE(KeyHelpers::keyCode(label), code);
}

void KeyHelpersTest::labels_data()
{
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("label");
    QTest::newRow("a") << qint64(0) << "A";
    QTest::newRow("return") << qint64(36) << "Return";
    QTest::newRow("backslash") << qint64(42) << "\\";
    // Unlabelled codes render as Key(n) with the plain decimal code.
    QTest::newRow("section") << qint64(10) << "Key(10)";
    QTest::newRow("grave") << qint64(50) << "Key(50)";
    QTest::newRow("digit") << qint64(29) << "0";
}

void KeyHelpersTest::labels()
{
    QFETCH(qint64, code);
    QFETCH(QString, label);
    QCOMPARE(KeyHelpers::labelForKeyCode(code), label);
}

void KeyHelpersTest::modifiersLabel_data()
{
    QTest::addColumn<qint64>("mask");
    QTest::addColumn<QString>("label");
    QTest::newRow("none") << qint64(0) << "";
    // From these rows, 256 is ⌘, 512 is ⇧, 2048 is ⌥ and 4096 is Control. Names always come out in
    // the order ⌘, ⌥, Control, ⇧ rather than bit order, so 768 gives ⌘+⇧.
    QTest::newRow("all, names in canonical order") << qint64(256 + 512 + 2048 + 4096) << "⌘+⌥+Control+⇧";
    // A bit that names no modifier is dropped without error and gives an empty label.
    QTest::newRow("unknown bit") << qint64(1024) << "";
    QTest::newRow("shift and command") << qint64(768) << "⌘+⇧";
    QTest::newRow("control and option") << qint64(6144) << "⌥+Control";
}

void KeyHelpersTest::modifiersLabel()
{
    QFETCH(qint64, mask);
    QFETCH(QString, label);
    QCOMPARE(KeyHelpers::modifiersLabel(mask), label);
}

void KeyHelpersTest::parseSequence_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Steps>("steps");
    // Each step is written as a key code and a modifier mask; for example, ⌘+K, J gives K as 40
    // with mask 256, then J as 38 with no mask.
    QTest::newRow("two steps") << "⌘+K, J" << Steps{{40, 256}, {38, 0}};
    QTest::newRow("modifiers in any order") << "Control+⌥+c" << Steps{{8, 6144}};
    QTest::newRow("no joiners") << "⌘⇧K" << Steps{{40, 768}};
    QTest::newRow("empty") << "" << Steps{};
    // A step without a key is dropped rather than failing, and parsing goes on with the next step.
    QTest::newRow("modifier without key") << "⌘+" << Steps{};
    QTest::newRow("modifier without key, then a key") << "⌘+, J" << Steps{{38, 0}};
    QTest::newRow("unknown key skipped") << "`, ⌘+K" << Steps{{40, 256}};
    // Here the extra commas act only as separators, yet a lone comma in the rows below is read as
    // the comma key; any change to splitting must keep every one of these rows passing.
    QTest::newRow("doubled separator") << "A,,B" << Steps{{0, 0}, {11, 0}};
    QTest::newRow("leading and trailing separator") << ",A," << Steps{{0, 0}};
    // Modifier names are case-sensitive, so lower-case control is unknown and the whole step is
    // dropped.
    QTest::newRow("lower-case control is no modifier") << "control+k" << Steps{};
    QTest::newRow("option space") << "⌥+Space" << Steps{{49, 2048}};
    QTest::newRow("word keys") << "Return, Tab, Delete" << Steps{{36, 0}, {48, 0}, {51, 0}};
    QTest::newRow("numbered key") << "⌘+Key(50)" << Steps{{50, 256}};
    QTest::newRow("comma key alone") << "," << Steps{{43, 0}};
    QTest::newRow("comma key with modifier") << "⌘+," << Steps{{43, 256}};
    QTest::newRow("comma key first") << "⌘+,, J" << Steps{{43, 256}, {38, 0}};
    QTest::newRow("comma key last") << "J, ," << Steps{{38, 0}, {43, 0}};
    QTest::newRow("comma key twice") << ",, ," << Steps{{43, 0}, {43, 0}};
    // Tabs count as blanks around modifiers, keys and separators.
    QTest::newRow("blanks and tabs") << " \t⌘ + K ,\tJ " << Steps{{40, 256}, {38, 0}};
}

void KeyHelpersTest::parseSequence()
{
    QFETCH(QString, text);
    QFETCH(Steps, steps);
    QCOMPARE(KeyHelpers::parseSequenceLabels(text), steps);
}

void KeyHelpersTest::everyStepSurvivesASequence()
{
    // Whatever the editor can write comes back as the same steps, wherever it stands.
    QList<qint64> codes = KeyHelpers::keyCodeToLabel().keys();
    codes << 10 << 50 << 117;
    // Covers no modifier, each single modifier, one pair and all four together.
    const QList<qint64> masks{0, 256, 512, 2048, 4096, 256 + 4096, 256 + 512 + 2048 + 4096};
    for (qint64 code : codes) {
        for (qint64 mask : masks) {
            const KeyStep step{code, mask};
            const QString label = KeyHelpers::stepLabel(step);
            QCOMPARE(KeyHelpers::parseStepLabel(label), std::optional<KeyStep>(step));
            // The surrounding steps and the repeated step check that a label still parses in the
            // middle of a sequence and right next to itself.
            const Steps around{{40, 256}, step, step, {38, 0}};
            QCOMPARE(KeyHelpers::parseSequenceLabels(KeyHelpers::sequenceText(around)), around);
            QCOMPARE(KeyHelpers::parseSequenceLabels(label), Steps{step});
        }
    }
}

void KeyHelpersTest::modifierSymbols()
{
    QCOMPARE(wire::word(ModifierSymbol::command), "⌘");
    QCOMPARE(wire::word(ModifierSymbol::option), "⌥");
    QCOMPARE(wire::word(ModifierSymbol::control), "Control");
    QCOMPARE(wire::word(ModifierSymbol::shift), "⇧");
    QCOMPARE(wire::parse<ModifierSymbol>("⇧"), std::optional(ModifierSymbol::shift));
    QCOMPARE(wire::parse<ModifierSymbol>("Control"), std::optional(ModifierSymbol::control));
    // Parsing is exact, so lower case and the ⌃ glyph are rejected, leaving Control as the only
    // spelling.
    QCOMPARE(wire::parse<ModifierSymbol>("control"), std::nullopt);
    QCOMPARE(wire::parse<ModifierSymbol>("⌃"), std::nullopt);
}

QTEST_GUILESS_MAIN(KeyHelpersTest)
#include "tst_keyhelpers.moc"
