#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace vantrel {

// One piece of a text as a screen reader asks for it: the characters from `start` up to `end`.
// A question with no such piece (an offset outside the text, nothing before the first piece or
// after the last) gets an empty text at -1..-1.
struct TextUnit {
    QString text;
    int start = -1;
    int end = -1;

    bool exists() const { return start >= 0; }
};

// How every text of the application answers a reader's questions about its units: the
// character, word, sentence, line or paragraph at, before or after an offset (AT-SPI's
// GetTextAtOffset, GetTextBeforeOffset and GetTextAfterOffset, which reach the text's
// QAccessibleTextInterface). Where each kind of piece starts is found once for a text, on the
// first question about that kind, and kept by every copy: a control keeps one TextUnits for as
// long as its text stays the same, so a reader's many questions (Qt's bridge asks once per
// character for a range's place on screen) each cost a look-up. Every piece is made of whole
// characters: a combining mark stays with its letter, an emoji sequence or a flag is one
// character, and no piece starts or ends between the two halves of a surrogate pair.
//
// The pieces follow one another and cover the text:
// - a character is what the user sees as one (a grapheme cluster);
// - a word runs from the start of a word to the start of the next, with the spaces and marks
//   after it ("Fix " in "Fix Grammar"); what comes before the first word is part of it
//   ("(draft) " in "(draft) notes"); every ideograph starts a word, as it does for a GTK entry;
// - a sentence runs to the start of the next, with its spaces;
// - a paragraph runs to its line break, the break included; after a final break comes an empty
//   last one;
// - a line is a paragraph, unless the text is laid out on screen: then the lines drawn;
// - with no boundary, the whole text.
// At the text's end (`length`, or -1) the piece is the last one, and the character there is
// empty (nothing follows the caret). Only the text's own offsets, -1 and 0 to `length`, are
// asked about; any other has no piece.
class TextUnits
{
public:
    // `lineStarts`: where each line drawn on screen starts, in order, for a text laid out in
    // lines; none for a text of one line per paragraph.
    explicit TextUnits(QString text = QString(), QList<int> lineStarts = {});

    const QString &text() const { return m_text; }
    // The same text laid out in other lines; it shares what was found of the text.
    TextUnits withLines(QList<int> lineStarts) const;

    TextUnit at(int offset, QAccessible::TextBoundaryType boundary) const;
    TextUnit before(int offset, QAccessible::TextBoundaryType boundary) const;
    TextUnit after(int offset, QAccessible::TextBoundaryType boundary) const;

    // The piece in QAccessibleTextInterface's form: its text, its range through the pointers.
    static QString reply(const TextUnit &unit, int *startOffset, int *endOffset);

    // The accessibility bus counts a text in code points (an emoji is one), the text itself in
    // UTF-16 units (an emoji outside the first plane is two), and Qt's bridge passes offsets
    // through as they are: a text answers the bus in code points. These turn an offset of this
    // text one way and the other; -1 (the text's end, in a question) stays -1, and an offset
    // beyond the text stays beyond it by as much (as far as an int goes).
    int toCodePoints(int unitOffset) const;
    int toUnits(int codePointOffset) const;
    // The piece with its range in code points.
    TextUnit inCodePoints(TextUnit unit) const;

    // What of a text a reader inserts goes in: whole characters only. The bus carries neither a
    // NUL nor half a surrogate pair, but Qt's bridge cuts or pads the string to the length the
    // reader gave, which readers count in UTF-8 bytes (as AT-SPI has it), in code points or in
    // UTF-16 units. A cut may leave half an emoji at its end; a pad adds characters that nobody
    // sent (NULs as a rule) from where the string's UTF-8 bytes reach that length. So a string
    // with a NUL ends where its bytes reach its length (else at the NUL), and no lone half of a
    // pair goes in.
    static QString insertable(const QString &fromBus);

    // What a password field offers for its text: one mask character for each of its text's
    // characters (UTF-16 units, so that every offset and the caret mean the same place in both).
    static QString masked(qsizetype length);
    static constexpr QChar maskCharacter = QChar(0x25CF);

private:
    enum class Side { At, Before, After };
    TextUnit answer(int offset, QAccessible::TextBoundaryType boundary, Side side) const;
    // Where each piece of the kind starts, ascending, the first at 0 (none for an empty text);
    // a final `length` stands for the empty piece after a final line break.
    QList<int> starts(QAccessible::TextBoundaryType boundary) const;
    QList<int> characterStarts() const;
    QList<int> finderStarts(QAccessible::TextBoundaryType boundary) const;
    QList<int> paragraphStarts() const;
    QList<int> findCharacterStarts() const;
    QList<int> findFinderStarts(QAccessible::TextBoundaryType boundary) const;
    QList<int> findParagraphStarts() const;
    const QList<int> &pairUnits() const;
    TextUnit piece(int start, int end) const;

    // What was found of the text, shared by the copies that hold it.
    struct Found {
        // Where each surrogate pair starts, in units and in code points.
        std::optional<QList<int>> pairUnits;
        QList<int> pairCodePoints;
        std::optional<QList<int>> characters;
        std::optional<QList<int>> words;
        std::optional<QList<int>> sentences;
        std::optional<QList<int>> paragraphs;
    };

    QString m_text;
    QList<int> m_lineStarts;
    std::shared_ptr<Found> m_found = std::make_shared<Found>();
};

} // namespace vantrel
