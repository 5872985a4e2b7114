#pragma once

#include "ui/design/TokenLabel.h"

#include <QWidget>

namespace vantrel {

// A rounded box filled with a palette colour at low opacity, optionally outlined in the same
// colour: the notice's version box, the usage log's token figures, the account-deletion note.
class FilledBox : public QWidget
{
    Q_OBJECT
public:
    FilledBox(TokenLabel::Token tint, qreal fillOpacity, int cornerRadius, QWidget *parent = nullptr);

    // An outline of the tint at this opacity; 0 (the default) draws none.
    void setOutlineOpacity(qreal opacity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TokenLabel::Token m_tint;
    qreal m_fillOpacity;
    qreal m_outlineOpacity = 0;
    int m_radius;
};

} // namespace vantrel
