#pragma once

#include <QString>

namespace vantrel {

// User-perceived characters (grapheme clusters), as the length rules and estimates count them:
// an emoji with its modifiers or a letter with its combining marks is one.
qsizetype graphemeCount(const QString &text);

} // namespace vantrel
