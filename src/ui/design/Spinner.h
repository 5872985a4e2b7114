#pragma once

#include <QPalette>
#include <QVariantAnimation>
#include <QWidget>

class QPainter;

namespace vantrel {

// The loading ring: a faint full circle and an arc of 0.7 of it that turns clockwise once a
// second while the spinner is shown. The widget is an indeterminate progress indicator of any
// size; paintRing() draws the same ring inside other components.
class Spinner : public QWidget
{
    Q_OBJECT
public:
    enum class Stroke { Accent, Gradient };

    explicit Spinner(int diameter = 16, QWidget *parent = nullptr);

    void setStroke(Stroke stroke);
    void setLineWidth(qreal width);
    qreal angle() const;
    bool isTurning() const;

    QSize sizeHint() const override;

    // Accent: the arc in the accent colour. Gradient: blue, purple, blue from the top-left to
    // the bottom-right corner. The track is grey at 30 %.
    static void paintRing(QPainter &painter, const QRectF &box, qreal lineWidth, qreal angleDegrees, Stroke stroke,
                          const QPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    qreal m_lineWidth = 2;
    Stroke m_stroke = Stroke::Accent;
    QVariantAnimation *m_turning;
};

} // namespace vantrel
