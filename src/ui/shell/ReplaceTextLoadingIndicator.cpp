/*
 * Paints one request's processing capsule and runs its two animations only while shown.
 * LoadingVisibility decides when the widget is visible, and its signal drives setVisible directly.
 * The entrance animation sets m_entrance, which paintEvent uses as opacity and as a scale from 0.9
 * to 1.0. The turning animation repaints the ring. The size comes from the label's font metrics
 * plus the panel's shadow room.
 */
#include "ui/shell/ReplaceTextLoadingIndicator.h"

#include "ui/design/LoadingVisibility.h"
#include "ui/design/Motion.h"
#include "ui/design/Palette.h"
#include "ui/design/Spinner.h"
#include "ui/design/TypeScale.h"

#include <QPainter>
#include <QVariantAnimation>

namespace vantrel {

namespace {
const QString indicatorProcessingText = QStringLiteral("Processing…");

QFont labelFont()
{
    return TypeScale::system(12, QFont::Medium);
}
}

ReplaceTextLoadingIndicator::ReplaceTextLoadingIndicator(LoadingStateManager *manager, const QString &requestId,
                                                         QWidget *parent)
    : QWidget(parent)
    , m_visibility(new LoadingVisibility(manager, requestId, this))
    , m_turning(Motion::turning(this))
    , m_entering(Motion::entrance(this, 200))
    , m_panel(ShadowSpec::capsule())
{
    // Each step stores the entrance fraction and repaints, since opacity and scale are read only
    // in paintEvent.
    connect(m_entering, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_entrance = value.toReal();
        update();
    });
    connect(m_turning, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_visibility, &LoadingVisibility::visibleChanged, this, &QWidget::setVisible);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks pass through to whatever lies below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Starts in the state LoadingVisibility already holds rather than waiting for its next signal.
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
    // Width is 24 of padding, plus 16 for the ring, plus 8 of spacing, plus the text's advance;
    // height is 12 plus the larger of 16 and the font's height.
    return QSize(padH * 2 + ringDiameter + spacing + fm.horizontalAdvance(indicatorProcessingText),
                 padV * 2 + std::max(ringDiameter, fm.height()));
}

QRect ReplaceTextLoadingIndicator::capsuleRect() const
{
    // The capsule is offset by the shadow's left and top room, so the shadow has space around it.
    const QMargins room = m_panel.shadowRoom();
    return QRect(QPoint(room.left(), room.top()), capsuleSize());
}

QSize ReplaceTextLoadingIndicator::sizeHint() const
{
    return capsuleSize().grownBy(m_panel.shadowRoom());
}

void ReplaceTextLoadingIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QRectF capsule(capsuleRect());
    p.setOpacity(m_entrance);
    // At entrance 0 the scale is 0.9, at 0.5 it is 0.95, and at 1 it is 1.0.
    const qreal scale = 0.9 + 0.1 * m_entrance;
    // The translate, scale, translate sequence grows the capsule about its centre instead of its
    // top-left corner.
    p.translate(capsule.center());
    p.scale(scale, scale);
    p.translate(-capsule.center());

    m_panel.paint(p, capsule, pal, devicePixelRatioF());

    // The ring sits padH in from the capsule's left edge and is centred vertically.
    const QRectF ring(capsule.left() + padH, capsule.center().y() - ringDiameter / 2.0, ringDiameter, ringDiameter);
    Spinner::paintRing(p, ring, ringLineWidth, Motion::current(m_turning), Spinner::Stroke::Accent, pal);
    p.setFont(labelFont());
    p.setPen(Palette::textSecondary(pal));
    // The text fills the space from the ring plus spacing to the capsule's right edge.
    p.drawText(QRectF(ring.right() + spacing, capsule.top(), capsule.right() - ring.right() - spacing, capsule.height()),
               Qt::AlignVCenter | Qt::AlignLeft, indicatorProcessingText);
}

void ReplaceTextLoadingIndicator::showEvent(QShowEvent *event)
{
    // Resetting to 0 makes every show replay the entrance from the start.
    m_entrance = 0;
    m_entering->start();
    m_turning->start();
    QWidget::showEvent(event);
}

void ReplaceTextLoadingIndicator::hideEvent(QHideEvent *event)
{
    // Both animations stop while hidden, so a hidden capsule schedules no repaints.
    m_entering->stop();
    m_turning->stop();
    m_entrance = 0;
    QWidget::hideEvent(event);
}

} // namespace vantrel
