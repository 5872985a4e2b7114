#pragma once

#include <QColor>

namespace vantrel {

// One drop shadow: colour, blur radius and offset in device-independent pixels, and the corner
// radius of the rounded shape that casts it. DropShadow draws it.
struct ShadowSpec {
    QColor color = QColor::fromRgbF(0, 0, 0, 0.1);
    qreal radius = 10;
    qreal x = 0;
    qreal y = 6;
    qreal cornerRadius = 14;

    // The shared shadow under cards and panels: black at 10 %, blur 10, 6 px down.
    static ShadowSpec card() { return {}; }
    // The loading overlay's card: black at 10 %, blur 20, 10 px down, corners 16.
    static ShadowSpec overlay() { return {QColor::fromRgbF(0, 0, 0, 0.1), 20, 0, 10, 16}; }
    // The processing capsule: black at 10 %, blur 8, 4 px down, corners 8.
    static ShadowSpec capsule() { return {QColor::fromRgbF(0, 0, 0, 0.1), 8, 0, 4, 8}; }

    friend bool operator==(const ShadowSpec &, const ShadowSpec &) = default;
};

} // namespace vantrel
