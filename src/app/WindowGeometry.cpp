/*
 * Places the main window on a screen's visible area and bounds its size, keeping a safe inset from
 * every edge. optimalFrame proposes a centred first frame, clampFrame pulls a saved or dragged
 * frame back within the size bounds and insets, and zoomedFrame fills the area less the insets;
 * all three start from minimumSize. optimalFrame and clampFrame then place each axis with
 * keepInside. Without a visible area the sizes fall back to fixed ones and clampFrame returns the
 * frame unchanged. screenIdentifier turns a screen's frame and scale into a comma-separated key.
 */
#include "app/WindowGeometry.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace vantrel::WindowGeometry {

namespace {

// One axis of the inset rule: the lower bound is applied last, so on a screen too small for
// the length the window starts at the inset rather than before the screen's edge.
double keepInside(double origin, double length, double low, double high)
{
    // On an axis from 0 to 500 with a 600-long window, the upper bound is -100 - safeInset, so the
    // lower bound wins and the window starts at 0 + safeInset.
    return std::max(low + safeInset, std::min(high - length - safeInset, origin));
}

QString number(double value)
{
    // Shortest digits that read back the same value; a whole number gets ".0", so 1920 reads
    // "1920.0" while 1.5 stays "1.5".
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

QSizeF minimumSize(const std::optional<QRectF> &visible)
{
    if (!visible)
        return preferredMinimumSize;
    // On an area narrower than the preferred minimum plus two insets the minimum shrinks to fit,
    // never below zero. So it never exceeds maximumSize, and clampFrame's max-then-min order
    // cannot produce a window larger than the area.
    return {std::clamp(visible->width() - 2 * safeInset, 0.0, preferredMinimumSize.width()),
            std::clamp(visible->height() - 2 * safeInset, 0.0, preferredMinimumSize.height())};
}

QSizeF maximumSize(const std::optional<QRectF> &visible)
{
    if (!visible)
        return noScreenMaximumSize;
    return {std::max(0.0, visible->width() - 2 * safeInset), std::max(0.0, visible->height() - 2 * safeInset)};
}

QRectF optimalFrame(const std::optional<QRectF> &visible)
{
    if (!visible)
        return {100, 100, preferredMinimumSize.width(), preferredMinimumSize.height()};
    const QRectF &v = *visible;
    const QSizeF minimum = minimumSize(visible);
    // A 1000-wide area gives 800 unless largestOptimalSize is narrower; the minimum wins over
    // both.
    const double width = std::max(std::min(v.width() * 0.8, largestOptimalSize.width()), minimum.width());
    const double height = std::max(std::min(v.height() * 0.75, largestOptimalSize.height()), minimum.height());
    const double x = v.left() + (v.width() - width) * 0.5;
    const double y = v.top() + (v.height() - height) * 0.5;
    return {keepInside(x, width, v.left(), v.right()), keepInside(y, height, v.top(), v.bottom()), width, height};
}

QRectF clampFrame(const QRectF &frame, const std::optional<QRectF> &visible)
{
    if (!visible)
        return frame;
    const QRectF &v = *visible;
    const QSizeF minimum = minimumSize(visible);
    const QSizeF maximum = maximumSize(visible);
    const double width = std::min(std::max(frame.width(), minimum.width()), maximum.width());
    const double height = std::min(std::max(frame.height(), minimum.height()), maximum.height());
    return {keepInside(frame.x(), width, v.left(), v.right()), keepInside(frame.y(), height, v.top(), v.bottom()), width, height};
}

QRectF zoomedFrame(const QRectF &visible)
{
    const QSizeF minimum = minimumSize(visible);
    const double width = std::max(visible.width() - 2 * safeInset, minimum.width());
    const double height = std::max(visible.height() - 2 * safeInset, minimum.height());
    return {visible.left() + (visible.width() - width) * 0.5, visible.top() + (visible.height() - height) * 0.5, width, height};
}

bool isMostlyOffScreen(const QRectF &frame, const QRectF &visible)
{
    // True when, on any one side, less than visibleRemainder of the frame still reaches into the
    // area.
    return frame.right() < visible.left() + visibleRemainder || frame.left() > visible.right() - visibleRemainder
        || frame.bottom() < visible.top() + visibleRemainder || frame.top() > visible.bottom() - visibleRemainder;
}

QString screenIdentifier(const QRectF &screenFrame, double scale)
{
    return QStringList{number(screenFrame.x()), number(screenFrame.y()), number(screenFrame.width()),
                       number(screenFrame.height()), number(scale)}
        .join(QLatin1Char(','));
}

} // namespace vantrel::WindowGeometry
