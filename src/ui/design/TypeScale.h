#pragma once

#include <QFont>

namespace vantrel {

// The fonts of every window. Text styles are sized relative to the desktop's application font,
// so they follow the user's text size; hero() is the one fixed size. Pixel sizes are
// device-independent (Qt scales them on high-DPI screens).
class TypeScale
{
public:
    // 28 px bold: the large figures of metric cards and headers.
    static QFont hero();
    // A title: about 1.3 x body, semibold.
    static QFont title();
    static QFont body();
    // Small labels: about 0.85 x body, never below 11 px.
    static QFont caption();
    // caption() in the desktop's fixed-width font.
    static QFont monoCaption();

    // The text styles views name besides the tokens above.
    static QFont title3();     // about 1.15 x body
    static QFont headline();   // body, semibold
    static QFont callout();    // about 0.93 x body
    static QFont subheadline(); // about 0.88 x body
    static QFont caption2();   // about 0.8 x body, never below 10 px

    // The application font at a fixed size in device-independent pixels.
    static QFont system(qreal pixelSize, QFont::Weight weight = QFont::Normal);
    // A copy of font at another weight.
    static QFont weighted(QFont font, QFont::Weight weight);
    // The font's size in device-independent pixels, whether it was given in points or pixels.
    static qreal pixelSize(const QFont &font);
};

} // namespace vantrel
