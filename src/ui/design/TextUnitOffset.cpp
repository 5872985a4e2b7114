/*
 * Moves an end-of-text offset onto the last character for word and sentence questions, and passes
 * every other offset through unchanged.
 */
#include "ui/design/TextUnitOffset.h"

namespace vantrel {

int TextUnitOffset::forUnitAt(const QString &text, int offset, QAccessible::TextBoundaryType boundary)
{
    if (boundary != QAccessible::WordBoundary && boundary != QAccessible::SentenceBoundary)
        return offset;
    const int end = int(text.size());
    if (end == 0 || (offset != end && offset != -1))
        return offset;
    int last = end - 1;
    // When the text ends in a surrogate pair, the offset moves to the pair's start so that it
    // never lands between the two halves.
    if (last > 0 && text.at(last).isLowSurrogate() && text.at(last - 1).isHighSurrogate())
        --last;
    return last;
}

} // namespace vantrel
