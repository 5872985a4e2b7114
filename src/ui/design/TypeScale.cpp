/*
 * Builds every text style from the desktop application font. scaled() multiplies that font's size
 * in device-independent pixels by a factor and never goes below a minimum, so each style follows
 * the user's text size. system() and hero() set a fixed pixel size instead. pixelSize() is the
 * common measure: it turns a point size into pixels.
 */
#include "ui/design/TypeScale.h"

#include <QApplication>
#include <QFontDatabase>

#include <algorithm>

namespace vantrel {

namespace {
// Points to device-independent pixels: Qt's logical DPI for fonts is 96 on X11 and offscreen
// at scale 1, and the font engine applies the screen scale on top.
constexpr qreal pixelsPerPoint = 96.0 / 72.0;

// Example: a 10 pt application font is about 13.33 px. caption's factor of 0.85 gives about 11.33,
// which is above the 11 px floor, so the result rounds to 11 px.
QFont scaled(qreal factor, qreal minimumPixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPixelSize(qRound(std::max(TypeScale::pixelSize(font) * factor, minimumPixels)));
    font.setWeight(weight);
    return font;
}
}

qreal TypeScale::pixelSize(const QFont &font)
{
    // QFont reports a pixel size of -1 when its size was given in points, so a positive value
    // means pixels were set.
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return font.pointSizeF() * pixelsPerPoint;
}

QFont TypeScale::system(qreal pixelSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(weight);
    return font;
}

QFont TypeScale::weighted(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}

QFont TypeScale::hero() { return system(28, QFont::Bold); }
QFont TypeScale::title() { return scaled(1.3, 16, QFont::DemiBold); }
QFont TypeScale::body() { return scaled(1.0, 12); }
QFont TypeScale::caption() { return scaled(0.85, 11); }
QFont TypeScale::title3() { return scaled(1.15, 14); }
QFont TypeScale::headline() { return scaled(1.0, 12, QFont::DemiBold); }
QFont TypeScale::callout() { return scaled(0.93, 12); }
QFont TypeScale::subheadline() { return scaled(0.88, 11); }
QFont TypeScale::caption2() { return scaled(0.8, 10); }

QFont TypeScale::monoCaption()
{
    // Only caption's pixel size is taken, so the fixed-width family and its own weight stay.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(caption().pixelSize());
    return font;
}

} // namespace vantrel
