#include "ui/design/TextUnits.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>
#include <utility>

namespace vantrel {

namespace {

bool isRegionalIndicator(char32_t codePoint)
{
    return codePoint >= 0x1F1E6 && codePoint <= 0x1F1FF;
}

// The code point that starts at `position` (a lone surrogate stands for itself).
char32_t codePointAt(const QString &text, int position)
{
    const QChar first = text.at(position);
    if (first.isHighSurrogate() && position + 1 < text.size() && text.at(position + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, text.at(position + 1));
    return first.unicode();
}

// The code point that ends just before `position`.
char32_t codePointBefore(const QString &text, int position)
{
    const QChar last = text.at(position - 1);
    if (last.isLowSurrogate() && position >= 2 && text.at(position - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(position - 2), last);
    return last.unicode();
}

bool isLineBreak(const QString &text, int position)
{
    switch (text.at(position).unicode()) {
    case u'\n':
    case QChar::LineSeparator:
    case QChar::ParagraphSeparator:
        return true;
    case u'\r': // "\r\n" is one break, which ends at its "\n"
        return position + 1 >= text.size() || text.at(position + 1) != u'\n';
    default:
        return false;
    }
}

} // namespace

TextUnits::TextUnits(QString text, QList<int> lineStarts)
    : m_text(std::move(text))
    , m_lineStarts(std::move(lineStarts))
{
}

TextUnits TextUnits::withLines(QList<int> lineStarts) const
{
    TextUnits laidOut = *this;
    laidOut.m_lineStarts = std::move(lineStarts);
    return laidOut;
}

TextUnit TextUnits::at(int offset, QAccessible::TextBoundaryType boundary) const
{
    return answer(offset, boundary, Side::At);
}

TextUnit TextUnits::before(int offset, QAccessible::TextBoundaryType boundary) const
{
    return answer(offset, boundary, Side::Before);
}

TextUnit TextUnits::after(int offset, QAccessible::TextBoundaryType boundary) const
{
    return answer(offset, boundary, Side::After);
}

QString TextUnits::reply(const TextUnit &unit, int *startOffset, int *endOffset)
{
    *startOffset = unit.start;
    *endOffset = unit.end;
    return unit.text;
}

const QList<int> &TextUnits::pairUnits() const
{
    if (!m_found->pairUnits) {
        QList<int> units;
        QList<int> codePoints;
        for (int position = 0; position + 1 < m_text.size(); ++position) {
            if (m_text.at(position).isHighSurrogate() && m_text.at(position + 1).isLowSurrogate()) {
                codePoints << position - int(units.size());
                units << position;
                ++position;
            }
        }
        m_found->pairUnits = units;
        m_found->pairCodePoints = codePoints;
    }
    return *m_found->pairUnits;
}

int TextUnits::toCodePoints(int unitOffset) const
{
    if (unitOffset < 0)
        return unitOffset;
    // Each pair that starts before the offset counts one code point less (so an offset inside a
    // pair is the pair's).
    const QList<int> &pairs = pairUnits();
    return unitOffset - int(std::lower_bound(pairs.begin(), pairs.end(), unitOffset) - pairs.begin());
}

int TextUnits::toUnits(int codePointOffset) const
{
    if (codePointOffset < 0)
        return codePointOffset;
    pairUnits();
    const QList<int> &pairs = m_found->pairCodePoints;
    const qsizetype pairsBefore = std::lower_bound(pairs.begin(), pairs.end(), codePointOffset) - pairs.begin();
    // A reader asks for "all of it" with the largest offset there is: beyond the text it stays,
    // at most at that largest offset.
    return int(std::min<qint64>(qint64(codePointOffset) + pairsBefore, std::numeric_limits<int>::max()));
}

TextUnit TextUnits::inCodePoints(TextUnit unit) const
{
    unit.start = toCodePoints(unit.start);
    unit.end = toCodePoints(unit.end);
    return unit;
}

QString TextUnits::insertable(const QString &fromBus)
{
    const auto pairAt = [&](qsizetype at) {
        return fromBus.at(at).isHighSurrogate() && at + 1 < fromBus.size() && fromBus.at(at + 1).isLowSurrogate();
    };
    qsizetype end = fromBus.indexOf(QChar(0));
    if (end < 0) {
        end = fromBus.size();
    } else {
        qsizetype bytes = 0;
        for (qsizetype at = 0; at < end;) {
            if (bytes == fromBus.size()) {
                end = at;
                break;
            }
            const char16_t unit = fromBus.at(at).unicode();
            const int units = pairAt(at) ? 2 : 1;
            bytes += units == 2 ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
            at += units;
        }
    }
    QString whole;
    whole.reserve(end);
    for (qsizetype at = 0; at < end; ++at) {
        if (pairAt(at) && at + 1 < end) {
            whole += fromBus.at(at);
            whole += fromBus.at(++at);
        } else if (!fromBus.at(at).isSurrogate()) {
            whole += fromBus.at(at);
        }
    }
    return whole;
}

QString TextUnits::masked(qsizetype length)
{
    return QString(std::max<qsizetype>(length, 0), maskCharacter);
}

TextUnit TextUnits::answer(int offset, QAccessible::TextBoundaryType boundary, Side side) const
{
    const int length = int(m_text.size());
    if (offset == -1)
        offset = length;
    if (offset < 0 || offset > length)
        return {};
    const QList<int> pieceStarts = starts(boundary);
    if (pieceStarts.isEmpty()) // an empty text: nothing but its end
        return side == Side::At ? piece(0, 0) : TextUnit{};

    // The piece that holds the offset; at the end, the last piece, but no character: none
    // follows the caret there (an index one past the last stands for that empty place).
    int index = int(std::upper_bound(pieceStarts.begin(), pieceStarts.end(), offset) - pieceStarts.begin()) - 1;
    if (offset == length && boundary == QAccessible::CharBoundary && pieceStarts.last() != length)
        index = int(pieceStarts.size());
    if (side == Side::Before)
        --index;
    else if (side == Side::After)
        ++index;
    if (index < 0 || index >= pieceStarts.size() + (side == Side::At ? 1 : 0))
        return {};
    if (index == pieceStarts.size())
        return piece(length, length);
    return piece(pieceStarts.at(index), index + 1 < pieceStarts.size() ? pieceStarts.at(index + 1) : length);
}

TextUnit TextUnits::piece(int start, int end) const
{
    return {m_text.mid(start, end - start), start, end};
}

QList<int> TextUnits::starts(QAccessible::TextBoundaryType boundary) const
{
    if (m_text.isEmpty())
        return {};
    switch (boundary) {
    case QAccessible::CharBoundary:
        return characterStarts();
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary:
        return finderStarts(boundary);
    case QAccessible::ParagraphBoundary:
        return paragraphStarts();
    case QAccessible::LineBoundary: {
        if (m_lineStarts.isEmpty())
            return paragraphStarts();
        // The drawn lines, as far as they are whole characters of this text.
        const QList<int> characters = characterStarts();
        const int length = int(m_text.size());
        QList<int> lines{0};
        for (const int start : m_lineStarts) {
            if (start <= lines.last() || start > length)
                continue;
            if (start == length || std::binary_search(characters.begin(), characters.end(), start))
                lines << start;
        }
        return lines;
    }
    case QAccessible::NoBoundary:
        break;
    }
    return {0};
}

QList<int> TextUnits::characterStarts() const
{
    if (!m_found->characters)
        m_found->characters = findCharacterStarts();
    return *m_found->characters;
}

QList<int> TextUnits::finderStarts(QAccessible::TextBoundaryType boundary) const
{
    std::optional<QList<int>> &found = boundary == QAccessible::WordBoundary ? m_found->words : m_found->sentences;
    if (!found)
        found = findFinderStarts(boundary);
    return *found;
}

QList<int> TextUnits::paragraphStarts() const
{
    if (!m_found->paragraphs)
        m_found->paragraphs = findParagraphStarts();
    return *m_found->paragraphs;
}

QList<int> TextUnits::findCharacterStarts() const
{
    const int length = int(m_text.size());
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, m_text);
    QList<int> starts{0};
    int regionalIndicators = 0; // how many flag letters run up to the position
    for (int position = 1; position < length; ++position) {
        // Never between the halves of a surrogate pair, whatever the finder says.
        if (m_text.at(position).isLowSurrogate() && m_text.at(position - 1).isHighSurrogate())
            continue;
        const bool afterFlagLetter = isRegionalIndicator(codePointBefore(m_text, position));
        regionalIndicators = afterFlagLetter ? regionalIndicators + 1 : 0;
        // Two flag letters make one flag: a pair is one character.
        if (afterFlagLetter && isRegionalIndicator(codePointAt(m_text, position)) && regionalIndicators % 2 == 1)
            continue;
        graphemes.setPosition(position);
        if (graphemes.isAtBoundary() || (afterFlagLetter && isRegionalIndicator(codePointAt(m_text, position))))
            starts << position;
    }
    return starts;
}

QList<int> TextUnits::findFinderStarts(QAccessible::TextBoundaryType boundary) const
{
    const int length = int(m_text.size());
    const bool words = boundary == QAccessible::WordBoundary;
    QTextBoundaryFinder finder(words ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence, m_text);
    // A word starts where one begins by the finder's rules, and at each ideograph (which the
    // finder parts from its neighbours without calling it a word's start).
    const auto startsWord = [&](int position) {
        finder.setPosition(position);
        return finder.isAtBoundary()
            && (finder.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem) || QChar::isLetterOrNumber(codePointAt(m_text, position)));
    };
    QList<int> starts{0};
    for (const int position : characterStarts()) {
        if (position == 0 || position >= length)
            continue;
        finder.setPosition(position);
        if (finder.isAtBoundary() && (!words || startsWord(position)))
            starts << position;
    }
    // What comes before the first word is read with it: "(draft) " is the first word of
    // "(draft) notes", so a reader moving by words from the text's start hears that word.
    if (words && starts.size() > 1 && !startsWord(0))
        starts.removeAt(1);
    return starts;
}

QList<int> TextUnits::findParagraphStarts() const
{
    const int length = int(m_text.size());
    QList<int> starts{0};
    for (int position = 0; position < length; ++position) {
        if (isLineBreak(m_text, position))
            starts << position + 1;
    }
    return starts;
}

} // namespace vantrel
