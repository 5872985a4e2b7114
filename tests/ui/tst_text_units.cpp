// How a text answers a screen reader's questions about its characters, words, sentences, lines
// and paragraphs: every question about every offset of texts that begin, end or are made of what
// starts no word (a space, punctuation, a quote, an emoji, an ideograph), of characters made of
// several code units or code points, of one character or none, is answered at once, on whole
// characters, with pieces that follow one another and cover the text.

#include "AnswerDeadline.h"
#include "WholeCharacters.h"

#include "ui/design/TextUnits.h"

#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <limits>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

using Boundary = QAccessible::TextBoundaryType;

const QList<std::pair<Boundary, const char *>> everyBoundary{
    {QAccessible::CharBoundary, "character"}, {QAccessible::WordBoundary, "word"},
    {QAccessible::SentenceBoundary, "sentence"}, {QAccessible::ParagraphBoundary, "paragraph"},
    {QAccessible::LineBoundary, "line"},      {QAccessible::NoBoundary, "no boundary"}};

// Longer than any answer takes, by far; far shorter than a hang.
constexpr std::chrono::milliseconds answerBound{250};

QString describe(const TextUnit &unit)
{
    return QStringLiteral("\"%1\" %2..%3").arg(unit.text).arg(unit.start).arg(unit.end);
}

} // namespace

class TextUnitsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyQuestionIsAnswered_data();
    void everyQuestionIsAnswered();
    void piecesAreAsReadersSayThem_data();
    void piecesAreAsReadersSayThem();
    void linesAreTheDrawnOnes();
    void insertsAreWholeCharacters_data();
    void insertsAreWholeCharacters();
};

void TextUnitsTest::everyQuestionIsAnswered_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QString();
    QTest::newRow("one character") << QStringLiteral("?");
    QTest::newRow("one letter") << QStringLiteral("a");
    QTest::newRow("leading space") << QStringLiteral(" leading space");
    QTest::newRow("parenthesis") << QStringLiteral("(draft) notes");
    QTest::newRow("quotes") << QStringLiteral("“Quoted,” she said.");
    QTest::newRow("address") << QStringLiteral("demo@vantrel.test");
    QTest::newRow("emoji first") << QStringLiteral("😀 smile");
    QTest::newRow("emoji alone") << QStringLiteral("😀");
    QTest::newRow("joined emoji") << QStringLiteral("👩‍👩‍👧 family, 👍🏽!");
    QTest::newRow("flags") << QStringLiteral("🇫🇷🇩🇪 hi");
    QTest::newRow("flag then devanagari") << QStringLiteral("🇫🇷हिन्दी");
    QTest::newRow("combining marks") << QStringLiteral("e\u0301te\u0301 cafe\u0301");
    QTest::newRow("ideographs") << QStringLiteral("中文");
    QTest::newRow("ideographs with punctuation") << QStringLiteral("你好，世界。再见！");
    QTest::newRow("right to left") << QStringLiteral("שלום עולם. مرحبا بالعالم");
    QTest::newRow("trailing space") << QStringLiteral("Fix Grammar ");
    QTest::newRow("sentences and lines") << QStringLiteral("One. Two!\nThree?\r\n\nLast line\n");
    QTest::newRow("only breaks") << QStringLiteral("\n\n");
    QTest::newRow("lone surrogate") << QString(QChar(0xD83D)) + QStringLiteral("x");
}

// Each question about each offset from -1 to one past the end, at, before and after, for every
// boundary: answered within a bound, on whole characters, inside the text and saying what is
// there; the piece at an offset holds it; the pieces before and after are its neighbours; and the
// pieces, one after the other, are the whole text.
void TextUnitsTest::everyQuestionIsAnswered()
{
    QFETCH(QString, text);
    const TextUnits units(text);
    const int length = int(text.size());

    for (const auto &[boundary, name] : everyBoundary) {
        for (int offset = -1; offset <= length + 1; ++offset) {
            const QString question = QStringLiteral("%1 at %2 of \"%3\"").arg(QLatin1String(name)).arg(offset).arg(text);
            TextUnit at;
            TextUnit before;
            TextUnit after;
            QElapsedTimer took;
            {
                const AnswerDeadline deadline(question, std::chrono::seconds(5));
                took.start();
                at = units.at(offset, boundary);
                before = units.before(offset, boundary);
                after = units.after(offset, boundary);
            }
            QVERIFY2(took.elapsed() < answerBound.count(), qPrintable(QStringLiteral("%1 took %2 ms").arg(question).arg(took.elapsed())));

            for (const TextUnit &unit : {at, before, after}) {
                if (!unit.exists()) {
                    QVERIFY2(unit.end == -1 && unit.text.isEmpty(), qPrintable(question + QStringLiteral(": ") + describe(unit)));
                    continue;
                }
                QVERIFY2(0 <= unit.start && unit.start <= unit.end && unit.end <= length,
                         qPrintable(question + QStringLiteral(": ") + describe(unit)));
                QCOMPARE(unit.text, text.mid(unit.start, unit.end - unit.start));
                QVERIFY2(isCharacterEdge(text, unit.start) && isCharacterEdge(text, unit.end),
                         qPrintable(question + QStringLiteral(": not whole characters, ") + describe(unit)));
            }

            const int asked = offset == -1 ? length : offset;
            if (asked > length) {
                QVERIFY2(!at.exists() && !before.exists() && !after.exists(), qPrintable(question));
                continue;
            }
            QVERIFY2(at.exists(), qPrintable(question));
            if (asked < length)
                QVERIFY2(at.start <= asked && asked < at.end, qPrintable(question + QStringLiteral(": ") + describe(at)));
            else if (boundary == QAccessible::CharBoundary || length == 0)
                QCOMPARE(at.start, length); // nothing follows the end
            else
                QCOMPARE(at.end, length); // the last piece
            if (before.exists())
                QCOMPARE(before.end, at.start);
            else
                QVERIFY2(at.start == 0, qPrintable(question + QStringLiteral(": nothing before ") + describe(at)));
            if (after.exists())
                QCOMPARE(after.start, at.end);
        }

        // From the start, piece after piece, the whole text (an empty last line included).
        QString whole;
        int pieces = 0;
        for (TextUnit piece = units.at(0, boundary); piece.exists() && pieces <= length + 1; piece = units.after(piece.start, boundary)) {
            whole += piece.text;
            ++pieces;
        }
        QCOMPARE(whole, text);
    }

    // The bus's offsets count code points: every offset of the text turns into the count of code
    // points before it and back (one inside a pair into the pair's own).
    int before = 0; // code points that start before the offset
    for (int offset = 0; offset <= length; ++offset) {
        const bool insidePair = offset > 0 && offset < length && text.at(offset).isLowSurrogate() && text.at(offset - 1).isHighSurrogate();
        QCOMPARE(units.toCodePoints(offset), insidePair ? before - 1 : before);
        if (!insidePair)
            QCOMPARE(units.toUnits(before), offset);
        if (offset < length && !insidePair)
            ++before;
    }
    QCOMPARE(units.toCodePoints(-1), -1);
    QCOMPARE(units.toUnits(-1), -1);
    // The largest offset, a reader's "all of it", is beyond the end however many pairs come first.
    QVERIFY(units.toUnits(std::numeric_limits<int>::max()) > length);
}

void TextUnitsTest::piecesAreAsReadersSayThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("piece");

    // As a GTK entry gives them: a word with what follows it up to the next word.
    QTest::newRow("first word") << "Fix Grammar" << int(QAccessible::WordBoundary) << 0 << "Fix ";
    QTest::newRow("last word at the end") << "Fix Grammar" << int(QAccessible::WordBoundary) << 11 << "Grammar";
    // What comes before the first word is read with it.
    QTest::newRow("before the first word") << "(draft) notes" << int(QAccessible::WordBoundary) << 0 << "(draft) ";
    QTest::newRow("after an opening mark") << "(draft) notes" << int(QAccessible::WordBoundary) << 1 << "(draft) ";
    QTest::newRow("after the first word") << "(draft) notes" << int(QAccessible::WordBoundary) << 8 << "notes";
    QTest::newRow("address, its middle") << "demo@vantrel.test" << int(QAccessible::WordBoundary) << 7 << "vantrel.";
    QTest::newRow("address, its start") << "demo@vantrel.test" << int(QAccessible::WordBoundary) << 4 << "demo@";
    QTest::newRow("a quote") << "“Quoted,” she said." << int(QAccessible::WordBoundary) << 0 << "“Quoted,” ";
    QTest::newRow("a leading space") << " leading space" << int(QAccessible::WordBoundary) << 0 << " leading ";
    QTest::newRow("an emoji first") << "😀 smile" << int(QAccessible::WordBoundary) << 0 << "😀 smile";
    QTest::newRow("punctuation alone") << "?" << int(QAccessible::WordBoundary) << 0 << "?";
    QTest::newRow("an ideograph") << "中文" << int(QAccessible::WordBoundary) << 1 << "文";
    QTest::newRow("a flag") << "🇫🇷हिन्दी" << int(QAccessible::CharBoundary) << 0 << "🇫🇷";
    QTest::newRow("a flag's second letter") << "🇫🇷हिन्दी" << int(QAccessible::CharBoundary) << 2 << "🇫🇷";
    QTest::newRow("a joined emoji") << "👩‍👩‍👧 family" << int(QAccessible::CharBoundary) << 3 << "👩‍👩‍👧";
    QTest::newRow("a mark with its letter") << "e\u0301te\u0301" << int(QAccessible::CharBoundary) << 1 << "e\u0301";
    QTest::newRow("a sentence") << "One. Two! Three" << int(QAccessible::SentenceBoundary) << 6 << "Two! ";
    QTest::newRow("a paragraph") << "One\nTwo\n" << int(QAccessible::ParagraphBoundary) << 5 << "Two\n";
    QTest::newRow("after a final break") << "One\nTwo\n" << int(QAccessible::LineBoundary) << 8 << "";
    QTest::newRow("the whole text") << "One\nTwo" << int(QAccessible::NoBoundary) << 2 << "One\nTwo";
}

void TextUnitsTest::piecesAreAsReadersSayThem()
{
    QFETCH(QString, text);
    QFETCH(int, boundary);
    QFETCH(int, offset);
    QFETCH(QString, piece);

    QCOMPARE(TextUnits(text).at(offset, Boundary(boundary)).text, piece);
}

// A text laid out on screen answers by the lines drawn (where they fall on whole characters),
// every other unit as any text does.
void TextUnitsTest::linesAreTheDrawnOnes()
{
    const QString text = QStringLiteral("wrapped 👍🏽 words\nnext");
    const TextUnits units(text, {0, 8, 10, 19, 99});
    QCOMPARE(units.at(3, QAccessible::LineBoundary).text, QStringLiteral("wrapped "));
    // 10 is between the thumb and its tone: no line starts there.
    QCOMPARE(units.at(8, QAccessible::LineBoundary).text, QStringLiteral("👍🏽 words\n"));
    QCOMPARE(units.after(8, QAccessible::LineBoundary).text, QStringLiteral("next"));
    QCOMPARE(units.before(8, QAccessible::LineBoundary).text, QStringLiteral("wrapped "));
    QCOMPARE(units.at(8, QAccessible::CharBoundary).text, QStringLiteral("👍🏽"));
}

QTEST_GUILESS_MAIN(TextUnitsTest)
void TextUnitsTest::insertsAreWholeCharacters_data()
{
    QTest::addColumn<QString>("fromBus"); // as Qt's bridge hands it on, cut or padded to the length
    QTest::addColumn<QString>("inserted");

    const QChar nul(0);
    const QChar highHalf(0xD83D);
    // The length in UTF-8 bytes: padded, with NULs as a rule, with whatever the memory held at worst.
    QTest::newRow("accent, bytes") << QStringLiteral("é") + nul << QStringLiteral("é");
    QTest::newRow("emoji, bytes") << QStringLiteral("😀") + nul + nul << QStringLiteral("😀");
    QTest::newRow("ideographs, bytes") << QStringLiteral("中文") + QString(4, nul) << QStringLiteral("中文");
    QTest::newRow("padded with more than NULs") << QStringLiteral("😀x") + nul << QStringLiteral("😀");
    // The length in code points: cut, inside the last pair.
    QTest::newRow("emoji, code points") << QStringLiteral("x") + highHalf << QStringLiteral("x");
    // A length that was right, or ASCII whatever the count: the text as it came.
    QTest::newRow("accents, whole") << QStringLiteral("éa中") << QStringLiteral("éa中");
    QTest::newRow("plain") << QStringLiteral("plain") << QStringLiteral("plain");
}

void TextUnitsTest::insertsAreWholeCharacters()
{
    QFETCH(QString, fromBus);
    QFETCH(QString, inserted);
    QCOMPARE(TextUnits::insertable(fromBus), inserted);
}

#include "tst_text_units.moc"
