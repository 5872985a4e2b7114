#include "platform/fake/FakePasteboard.h"

namespace vantrel::platform {

std::optional<QString> FakePasteboard::text() const
{
    for (const auto &[format, bytes] : m_contents.formats) {
        if (format == QLatin1String("text/plain"))
            return QString::fromUtf8(bytes);
    }
    return std::nullopt;
}

void FakePasteboard::setText(const QString &text)
{
    setContents(PasteboardContents{{{QStringLiteral("text/plain"), text.toUtf8()}}});
}

void FakePasteboard::setContents(const PasteboardContents &contents)
{
    m_contents = contents;
    ++m_changeCount;
}

} // namespace vantrel::platform
