#pragma once

#include <QVariantAnimation>

namespace vantrel {

// The animations the loading views share.
class Motion
{
public:
    // 0 → 360 degrees once a second, linear, forever (a turning ring).
    static QVariantAnimation *turning(QObject *owner);
    // 0 → 1 over the given time, easing in and out (a view growing and fading in).
    static QVariantAnimation *entrance(QObject *owner, int durationMs);
    // The animation's value while it runs, else rest.
    static qreal current(const QVariantAnimation *animation, qreal rest = 0.0);
};

} // namespace vantrel
