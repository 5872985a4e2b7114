/*
 * Decides whether a cut at a UTF-16 index keeps characters whole. codePointAt reads the code point
 * at an index, which is a whole surrogate pair when one starts there, and isCharacterEdge tests
 * the code points on both sides.
 */
#include "WholeCharacters.h"

namespace vantrel::testing {

namespace {

char32_t codePointAt(const QString &text, int position)
{
    if (text.at(position).isHighSurrogate() && position + 1 < text.size() && text.at(position + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(text.at(position), text.at(position + 1));
    return text.at(position).unicode();
}

bool isFlagLetter(char32_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

} // namespace

bool isCharacterEdge(const QString &text, int position)
{
    // Both ends of the text, and any index outside it, count as edges.
    if (position <= 0 || position >= text.size())
        return true;
    if (text.at(position).isLowSurrogate() && text.at(position - 1).isHighSurrogate())
        return false;
    const char32_t next = codePointAt(text, position);
    // Steps back over a whole pair. For a pair at 3 and 4 and a position of 5, previous is read
    // from 3.
    const int previousStart = text.at(position - 1).isLowSurrogate() && position >= 2 ? position - 2 : position - 1;
    const char32_t previous = codePointAt(text, previousStart);
    const QChar::Category category = QChar::category(next);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing)
        return false;
    if (next == 0x200D || previous == 0x200D || (next >= 0x1F3FB && next <= 0x1F3FF))
        return false;
    if (isFlagLetter(next)) {
        int letters = 0;
        // Counts the flag letters (two units each) just before the position. An odd count splits a
        // pair: one letter before gives 1 and no edge, while two before give 2 and an edge.
        for (int at = position; at >= 2 && isFlagLetter(codePointAt(text, at - 2)); at -= 2)
            ++letters;
        if (letters % 2 == 1)
            return false;
    }
    return true;
}

} // namespace vantrel::testing
