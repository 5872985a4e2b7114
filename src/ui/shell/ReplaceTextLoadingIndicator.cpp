#include "ui/shell/ReplaceTextLoadingIndicator.h"

#include "ui/design/DropShadow.h"
#include "ui/design/LoadingVisibility.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/ShadowSpec.h"
#include "ui/design/Spinner.h"
#include "ui/design/TypeScale.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace vantrel {

namespace {
const QString processingText = QStringLiteral("Processing…");

QFont labelFont()
{
    return TypeScale::system(12, QFont::Medium);
}
}

ReplaceTextLoadingIndicator::ReplaceTextLoadingIndicator(LoadingStateManager *manager, const QString &requestId,
                                                         QWidget *parent)
    : QWidget(parent)
    , m_visibility(new LoadingVisibility(manager, requestId, this))
    , m_turning(Spinner::makeTurning(this))
    , m_entering(new QVariantAnimation(this))
{
    m_entering->setStartValue(0.0);
    m_entering->setEndValue(1.0);
    m_entering->setDuration(200);
    m_entering->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_entering, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_entrance = value.toReal();
        update();
    });
    connect(m_turning, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_visibility, &LoadingVisibility::visibleChanged, this, &QWidget::setVisible);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QWidget::setVisible(m_visibility->isVisible());
}

QString ReplaceTextLoadingIndicator::requestId() const
{
    return m_visibility->requestId();
}

void ReplaceTextLoadingIndicator::setRequestId(const QString &requestId)
{
    m_visibility->setRequestId(requestId);
}

QSize ReplaceTextLoadingIndicator::capsuleSize() const
{
    const QFontMetrics fm(labelFont());
    return QSize(padH * 2 + ringDiameter + spacing + fm.horizontalAdvance(processingText),
                 padV * 2 + std::max(ringDiameter, fm.height()));
}

QMargins ReplaceTextLoadingIndicator::shadowRoom() const
{
    const ShadowSpec s = ShadowSpec::capsule();
    const int blur = int(std::ceil(s.radius * 1.5));
    return QMargins(blur, std::max(0, blur - int(s.y)), blur, blur + int(s.y));
}

QRect ReplaceTextLoadingIndicator::capsuleRect() const
{
    const QMargins room = shadowRoom();
    return QRect(QPoint(room.left(), room.top()), capsuleSize());
}

QSize ReplaceTextLoadingIndicator::sizeHint() const
{
    return capsuleSize().grownBy(shadowRoom());
}

void ReplaceTextLoadingIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QRectF capsule(capsuleRect());
    p.setOpacity(m_entrance);
    const qreal scale = 0.9 + 0.1 * m_entrance;
    p.translate(capsule.center());
    p.scale(scale, scale);
    p.translate(-capsule.center());

    const ShadowSpec shadow = ShadowSpec::capsule();
    if (m_shadow.isNull() || m_shadow.devicePixelRatio() != devicePixelRatioF())
        m_shadow = DropShadow::render(capsule.size().toSize(), shadow, devicePixelRatioF());
    const qreal reach = (m_shadow.deviceIndependentSize().width() - capsule.width()) / 2.0;
    p.drawImage(capsule.topLeft() + QPointF(shadow.x - reach, shadow.y - reach), m_shadow);
    p.fillPath(RoundedShape::path(capsule, cornerRadius), Palette::bg(pal));
    p.setPen(QPen(Palette::separator(pal), 1));
    p.drawPath(RoundedShape::innerStroke(capsule, cornerRadius));

    const QRectF ring(capsule.left() + padH, capsule.center().y() - ringDiameter / 2.0, ringDiameter, ringDiameter);
    const qreal angle = m_turning->state() == QAbstractAnimation::Running ? m_turning->currentValue().toReal() : 0;
    Spinner::paintRing(p, ring, ringLineWidth, angle, Spinner::Stroke::Accent, pal);
    p.setFont(labelFont());
    p.setPen(Palette::textSecondary(pal));
    p.drawText(QRectF(ring.right() + spacing, capsule.top(), capsule.right() - ring.right() - spacing, capsule.height()),
               Qt::AlignVCenter | Qt::AlignLeft, processingText);
}

void ReplaceTextLoadingIndicator::showEvent(QShowEvent *event)
{
    m_entrance = 0;
    m_entering->start();
    m_turning->start();
    QWidget::showEvent(event);
}

void ReplaceTextLoadingIndicator::hideEvent(QHideEvent *event)
{
    m_entering->stop();
    m_turning->stop();
    m_entrance = 0;
    QWidget::hideEvent(event);
}

} // namespace vantrel
