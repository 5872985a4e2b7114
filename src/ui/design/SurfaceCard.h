#pragma once

#include "ui/design/Card.h"

namespace vantrel {

// An opaque card on Palette::surface() with the shared shadow: headers, metric cards, tables.
class SurfaceCard : public Card
{
    Q_OBJECT
public:
    explicit SurfaceCard(QWidget *parent = nullptr);
    explicit SurfaceCard(QWidget *content, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vantrel
