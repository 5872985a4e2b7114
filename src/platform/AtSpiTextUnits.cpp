#include "platform/AtSpiTextUnits.h"

#include <algorithm>

namespace vantrel::platform {

namespace {
constexpr char16_t kPadding = 0xFEFF;
} // namespace

qsizetype AtSpiTextUnits::codePoints(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

std::optional<qsizetype> AtSpiTextUnits::indexOf(const QString &text, int offset)
{
    if (offset < 0)
        return std::nullopt;
    qsizetype index = 0;
    for (int counted = 0; counted < offset; ++counted) {
        if (index >= text.size())
            return std::nullopt;
        index += text.at(index).isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate() ? 2 : 1;
    }
    return index;
}

std::optional<QString> AtSpiTextUnits::cut(const QString &text, int from, int to)
{
    const std::optional<qsizetype> start = indexOf(text, from);
    const std::optional<qsizetype> end = indexOf(text, to);
    if (!start || !end || *end < *start)
        return std::nullopt;
    return text.mid(*start, *end - *start);
}

bool AtSpiTextUnits::holdsWideCharacters(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
}

bool AtSpiTextUnits::padded(const QString &text)
{
    bool any = false;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (!text.at(i).isHighSurrogate() || !text.at(i + 1).isLowSurrogate())
            continue;
        if (i + 2 >= text.size() || text.at(i + 2) != QChar(kPadding))
            return false;
        any = true;
    }
    return any;
}

QString AtSpiTextUnits::withoutPadding(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        plain += text.at(i);
        if (text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate() && i + 1 < text.size()
            && text.at(i + 1) == QChar(kPadding))
            ++i;
    }
    return plain;
}

std::optional<int> AtSpiTextUnits::fromCountedTwice(const QString &text, int told)
{
    const std::optional<qsizetype> index = indexOf(text, told);
    if (!index || *index > codePoints(text))
        return std::nullopt;
    return int(*index);
}

} // namespace vantrel::platform
