/*
 * Picks the plain text out of a copy of the pasteboard, preferring the UTF-8 formats over Latin-1
 * "STRING", and gives the default readContents, which answers at once from contents().
 */
#include "platform/Pasteboard.h"

namespace vantrel::platform {

std::optional<QString> PasteboardContents::text() const
{
    // UTF-8 forms first; "STRING" is Latin-1 by definition.
    static const QList<QString> utf8Formats{QStringLiteral("UTF8_STRING"),
                                            QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain")};
    // The wanted names lead the loop, so "UTF8_STRING" wins even when the owner lists "text/plain"
    // first.
    for (const QString &wanted : utf8Formats) {
        for (const auto &[format, bytes] : formats) {
            if (format.compare(wanted, Qt::CaseInsensitive) == 0)
                return QString::fromUtf8(bytes);
        }
    }
    for (const auto &[format, bytes] : formats) {
        if (format == QLatin1String("STRING"))
            return QString::fromLatin1(bytes);
    }
    return std::nullopt;
}

// The deadline is ignored: contents() answers synchronously, so this default never returns none.
QCoro::Task<std::optional<PasteboardContents>> Pasteboard::readContents(std::chrono::milliseconds)
{
    co_return contents();
}

} // namespace vantrel::platform
