/*
 * Measures and elides text with the same QFontMetricsF, so widths agree.
 */
#include "ui/design/TextFit.h"

#include <QFontMetricsF>

#include <cmath>

namespace vantrel {

int TextFit::width(const QFont &font, const QString &text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

QString TextFit::fitted(const QFont &font, const QString &text, qreal available)
{
    // Both sides are rounded up: 80.2 px of text needs 81, and 80.5 px available also counts as
    // 81, so the text stays whole.
    if (width(font, text) <= std::ceil(available))
        return text;
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, available);
}

} // namespace vantrel
