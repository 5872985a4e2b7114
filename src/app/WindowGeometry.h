#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace vantrel {

// The main window's frames as pure functions of the visible frame of the screen it is on
// (the screen less its panels). Every rule is symmetric in both axes, so it holds for this
// desktop's top-left origin as it would for a bottom-left one. Without a screen (nullopt)
// the sizes fall back to constants.
namespace WindowGeometry {

inline constexpr QSizeF preferredMinimumSize{1100, 720};
inline constexpr QSizeF largestOptimalSize{1600, 1000};
inline constexpr QSizeF noScreenMaximumSize{1600, 1000};
inline constexpr double safeInset = 16;
// Fewer points than this left inside the visible frame, across or down, is "mostly off".
inline constexpr double visibleRemainder = 50;

// The minimum content size: 1100 x 720, but never more than the visible frame less the
// insets on both sides, so a small laptop screen under a panel can still hold the window.
QSizeF minimumSize(const std::optional<QRectF> &visible);
// The visible frame less the insets on both sides; 1600 x 1000 without a screen.
QSizeF maximumSize(const std::optional<QRectF> &visible);

// A frame that suits the screen: 80 % x 75 % of it, within the minimum and 1600 x 1000,
// centred, and kept the inset away from the edges.
QRectF optimalFrame(const std::optional<QRectF> &visible);
// A saved frame made to fit: its size within minimum and maximum (the maximum wins), its
// origin moved inside the inset.
QRectF clampFrame(const QRectF &frame, const std::optional<QRectF> &visible);
// The frame that fills the visible frame less the insets, centred.
QRectF zoomedFrame(const QRectF &visible);
// True when fewer than 50 points of the frame remain inside the visible frame across or down.
bool isMostlyOffScreen(const QRectF &frame, const QRectF &visible);

// The key under which a screen's window state is kept: the whole screen's origin and size
// and its scale, as "0.0,0.0,1512.0,982.0,2.0". Panels appearing or going leave it alone; a
// change of resolution or arrangement does not.
QString screenIdentifier(const QRectF &screenFrame, double scale);

} // namespace WindowGeometry

} // namespace vantrel
