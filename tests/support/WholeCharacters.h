#pragma once

#include <QString>

namespace vantrel::testing {

// Whether a piece of `text` may start or end at `position` by what a character is made of, told
// apart from any text code of the application: not inside a surrogate pair, not before a mark, a
// joiner, a variation selector or a skin tone, not after a joiner, and not inside a pair of flag
// letters.
bool isCharacterEdge(const QString &text, int position);

} // namespace vantrel::testing
