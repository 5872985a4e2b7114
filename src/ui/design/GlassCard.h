#pragma once

#include "ui/design/Card.h"

namespace vantrel {

// A translucent card with a faint light edge (brighter at the top-left than at the bottom-right)
// and the shared shadow: the sign-in form. X11 has no blur of what lies behind a window, so the
// material is a translucent wash of the surface colour over the window.
class GlassCard : public Card
{
    Q_OBJECT
public:
    explicit GlassCard(QWidget *parent = nullptr);
    explicit GlassCard(QWidget *content, QWidget *parent);

    static QColor materialColor(const QPalette &palette);
    static constexpr qreal edgeStartOpacity = 0.35;
    static constexpr qreal edgeEndOpacity = 0.05;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vantrel
