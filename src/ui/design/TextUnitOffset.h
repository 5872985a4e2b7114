#pragma once

#include <QAccessible>
#include <QString>

namespace vantrel {

// Where to ask Qt's own reading of a text by words and sentences for the unit at `offset`.
// Qt 6.4's answer (QAccessibleTextInterface::textAtOffset) never returns when the offset is the
// text's end and the text ends in a word or a sentence: it looks past the end for where that unit
// stops, and the whole program stops with it. A screen reader asks exactly that of a filled field
// whose caret is at the end, as it is when the field takes the focus. The unit at the end is the
// one the last character belongs to, as Qt's multi-line editors answer and as the line at the end
// is the last line.
class TextUnitOffset
{
public:
    TextUnitOffset() = delete;

    // `offset` itself, or the last character's where Qt would not answer at the end (-1, Qt's
    // way of saying "the end", included).
    static int forUnitAt(const QString &text, int offset, QAccessible::TextBoundaryType boundary);
};

} // namespace vantrel
