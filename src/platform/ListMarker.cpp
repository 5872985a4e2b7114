#include "platform/ListMarker.h"

#include <QRegularExpression>

namespace vantrel::platform {

qsizetype ListMarker::length(QStringView text)
{
    // Bullets, dashes, and numbers, letters or Roman numerals closed by a full stop or a bracket,
    // each followed by space.
    static const QRegularExpression marker(
        QStringLiteral("^\\s*(?:[\\x{2022}\\x{25E6}\\x{25AA}\\x{25AB}\\x{2023}\\x{2043}\\x{25CB}\\x{25CF}\\x{25A0}"
                       "\\x{25A1}\\x{2013}\\x{2014}*+-]|[0-9]{1,9}[.)]|[A-Za-z][.)]|[ivxlcdmIVXLCDM]{1,9}[.)])\\s+"));
    const QRegularExpressionMatch found = marker.match(text);
    return found.hasMatch() ? found.capturedLength() : 0;
}

bool ListMarker::holdsNoWords(QStringView text)
{
    return text.mid(length(text)).trimmed().isEmpty();
}

} // namespace vantrel::platform
