#pragma once

#include <QFont>
#include <QString>

namespace vantrel {

// Text measured and elided the same way, so a widget sized to its text never elides it.
class TextFit
{
public:
    // The width of text in font, rounded up to whole pixels.
    static int width(const QFont &font, const QString &text);
    // text as it fits in available pixels: whole when it fits, else elided at the right.
    static QString fitted(const QFont &font, const QString &text, qreal available);
};

} // namespace vantrel
