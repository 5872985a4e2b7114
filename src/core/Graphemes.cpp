/*
 * Counts grapheme clusters by walking the boundaries a QTextBoundaryFinder finds.
 */
#include "core/Graphemes.h"

#include <QTextBoundaryFinder>

namespace vantrel {

qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each boundary past position 0 ends one cluster; -1 at the end stops the loop, so empty text
    // counts 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace vantrel
