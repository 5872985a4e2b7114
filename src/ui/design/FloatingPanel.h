#pragma once

#include "ui/design/ShadowSpec.h"

#include <QImage>
#include <QPalette>
#include <QRectF>

class QPainter;

namespace vantrel {

// Paints a small floating panel (the loading card, the processing capsule): its soft shadow,
// a window-coloured fill and a hairline edge that keeps it apart from a dark window. Keeps the
// rendered shadow between paints.
class FloatingPanel
{
public:
    explicit FloatingPanel(const ShadowSpec &shadow) : m_shadow(shadow) {}

    void paint(QPainter &painter, const QRectF &box, const QPalette &palette, qreal devicePixelRatio);
    // How far the shadow reaches beyond a panel's edges.
    QMargins shadowRoom() const;

private:
    ShadowSpec m_shadow;
    QImage m_cache;
    QSize m_cacheShape;
};

} // namespace vantrel
