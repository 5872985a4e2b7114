#include "ui/result/SpokenText.h"

#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <algorithm>

namespace vantrel {

namespace {
const QString ellipsis = QStringLiteral("…");

// Where the first `count` user-perceived characters of `text` end; -1 when it has no more than those.
qsizetype afterGraphemes(const QString &text, int count)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype at = 0;
    for (int i = 0; i < count; ++i) {
        at = graphemes.toNextBoundary();
        if (at < 0 || at >= text.size())
            return -1;
    }
    return at;
}

// The last boundary of `type` at or before `limit` (for words, where one ends); 0 when none.
qsizetype lastBoundaryBefore(QTextBoundaryFinder::BoundaryType type, const QString &text, qsizetype limit)
{
    QTextBoundaryFinder finder(type, text);
    qsizetype cut = 0;
    for (qsizetype at = finder.toNextBoundary(); at >= 0 && at <= limit; at = finder.toNextBoundary()) {
        if (type != QTextBoundaryFinder::Word || finder.boundaryReasons().testFlag(QTextBoundaryFinder::EndOfItem))
            cut = at;
    }
    return cut;
}
} // namespace

QString SpokenText::fromMarkdown(const QString &markdown)
{
    QTextDocument document;
    document.setMarkdown(markdown);
    return document.toPlainText();
}

QString SpokenText::excerpt(const QString &text, int maxLength)
{
    // Line breaks and indentation are layout, not words: one line, as a notification is read.
    const QString folded = text.simplified();
    if (afterGraphemes(folded, maxLength) < 0)
        return folded;
    // Room within the bound for the ellipsis and the space before it.
    const qsizetype limit = afterGraphemes(folded, std::max(maxLength - 2, 1));
    qsizetype cut = lastBoundaryBefore(QTextBoundaryFinder::Sentence, folded, limit);
    if (cut == 0)
        cut = lastBoundaryBefore(QTextBoundaryFinder::Word, folded, limit);
    // One word longer than the bound (a link): cut between two characters.
    if (cut == 0)
        cut = limit;
    const QString kept = folded.left(cut).trimmed();
    // After whole sentences the mark stands apart, after a cut word it follows on.
    return kept + (folded.at(cut - 1).isSpace() ? QStringLiteral(" ") : QString()) + ellipsis;
}

} // namespace vantrel
