/*
 * Runs a Motion::turning animation only while the widget is shown and repaints on each value.
 * Drawing goes through the static paintRing, so other components can paint the same ring with
 * their own box, angle and palette.
 */
#include "ui/design/Spinner.h"

#include "ui/design/Motion.h"
#include "ui/design/Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vantrel {

Spinner::Spinner(int diameter, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_turning(Motion::turning(this))
{
    setFixedSize(diameter, diameter);
    // qOverload picks the no-argument update() out of its overloads.
    connect(m_turning, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void Spinner::setStroke(Stroke stroke)
{
    m_stroke = stroke;
    update();
}

void Spinner::setLineWidth(qreal width)
{
    m_lineWidth = width;
    update();
}

qreal Spinner::angle() const
{
    return Motion::current(m_turning);
}

bool Spinner::isTurning() const
{
    return m_turning->state() == QAbstractAnimation::Running;
}

QSize Spinner::sizeHint() const
{
    return QSize(m_diameter, m_diameter);
}

void Spinner::paintRing(QPainter &p, const QRectF &box, qreal lineWidth, qreal angleDegrees, Stroke stroke,
                        const QPalette &palette)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Moving half the pen width in from each edge keeps the stroke inside box: with the default 2
    // px the ring's rect is 1 px smaller on every side.
    const qreal inset = lineWidth / 2.0;
    const QRectF ring = box.adjusted(inset, inset, -inset, -inset);
    p.setPen(QPen(Palette::withOpacity(Palette::gray(palette), 0.3), lineWidth));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);

    // The arc starts at three o'clock and runs clockwise for 0.7 of the circle, then the whole
    // ring turns about its centre.
    p.translate(box.center());
    p.rotate(angleDegrees);
    p.translate(-box.center());
    QBrush brush;
    if (stroke == Stroke::Gradient) {
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, Palette::blue(palette));
        gradient.setColorAt(0.5, Palette::purple(palette));
        gradient.setColorAt(1, Palette::blue(palette));
        brush = QBrush(gradient);
    } else {
        brush = QBrush(Palette::accent(palette));
    }
    p.setPen(QPen(brush, lineWidth, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles counter-clockwise in 1/16 degree: a negative span runs clockwise.
    p.drawArc(ring, 0, -int(0.7 * 360 * 16));
    p.restore();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The ring is a square centred in the widget, so a stretched widget still draws a circle sized
    // by its smaller side.
    const qreal side = std::min(width(), height());
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    paintRing(p, box, m_lineWidth, angle(), m_stroke, palette());
}

void Spinner::showEvent(QShowEvent *event)
{
    // The animation starts on show and stops on hide, so nothing repaints while the spinner is
    // hidden.
    m_turning->start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent *event)
{
    m_turning->stop();
    QWidget::hideEvent(event);
}

} // namespace vantrel
