#pragma once

#include <QString>

#include <optional>

namespace vantrel::platform {

// How a part's offsets count its text. The bus counts characters (code points), and the text it
// sends is UTF-8; applications that keep their text in UTF-16 convert, and not all of them alike.
// Where a text holds only characters of one UTF-16 unit each, every count agrees; only characters
// beyond them (most emoji) tell the counts apart:
// - a browser that counts UTF-16 units sends a padding character (U+FEFF) after each such
//   character, so that its offsets count the text it sends;
// - a browser that converts a selection's offsets twice tells them as if the code point offsets
//   were UTF-16 ones: one character short per such character before them.
class AtSpiTextUnits
{
public:
    // How many characters (code points) the text holds.
    static qsizetype codePoints(const QString &text);
    // The UTF-16 index of the character at that code point offset; none past the text's end.
    static std::optional<qsizetype> indexOf(const QString &text, int offset);
    // What [from, to) in code points holds; none when the range is not inside the text.
    static std::optional<QString> cut(const QString &text, int from, int to);

    // Whether the text holds characters beyond one UTF-16 unit each.
    static bool holdsWideCharacters(const QString &text);
    // Whether every such character is followed by a padding character (and there is one).
    static bool padded(const QString &text);
    // The text without the padding character after each such character.
    static QString withoutPadding(const QString &text);

    // The code point offset that a browser converting it twice tells as `told`: the code point
    // offset equal to the UTF-16 index of character `told`. None past the text's end.
    static std::optional<int> fromCountedTwice(const QString &text, int told);
};

} // namespace vantrel::platform
