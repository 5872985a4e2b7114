/*
 * Shows a turning ring beside "..." on a faint rounded chip while a request's loading state is
 * visible, and can show a red error toast above it. A LoadingVisibility object reports visibility
 * changes; these start or stop the ring's turning animation. showError() slides the toast in with
 * a forward entrance animation. The next time loading becomes hidden, a delayed callback plays
 * that animation backward. Every geometry change goes through sizeHint(), which sizes the widget
 * to the chip, the toast, or both.
 */
#include "ui/design/InlineLoadingIndicator.h"

#include "ui/Delay.h"
#include "ui/design/LoadingVisibility.h"
#include "ui/design/Motion.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/Spinner.h"
#include "ui/design/TypeScale.h"

#include <QPainter>
#include <QVariantAnimation>

namespace vantrel {

namespace {
const QString dots = QStringLiteral("...");
constexpr int chipPadH = 4, chipPadV = 2, chipSpacing = 4, chipRadius = 4;
constexpr int inlineToastPadH = 12, inlineToastPadV = 8, inlineToastRadius = 8;
}

InlineLoadingIndicator::InlineLoadingIndicator(LoadingStateManager *manager, const QString &requestId,
                                               const QString &originalText, QWidget *parent)
    : QWidget(parent)
    , m_visibility(new LoadingVisibility(manager, requestId, this))
    , m_originalText(originalText)
    , m_turning(Motion::turning(this))
    , m_toastMotion(Motion::entrance(this, 300))
{
    // Repaints on each animation frame so the ring angle and the toast's slide and fade follow the
    // animation values.
    connect(m_toastMotion, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // sizeHint keeps the toast's room while the motion runs. When the backward run ends with the
    // toast hidden, this asks the layout to shrink again.
    connect(m_toastMotion, &QVariantAnimation::finished, this, [this] {
        if (!m_toastShown)
            updateGeometry();
    });
    connect(m_turning, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_visibility, &LoadingVisibility::visibleChanged, this, &InlineLoadingIndicator::loadingChanged);
    // A request that is already visible at construction sends no visibleChanged signal for that
    // state, so the ring is started here.
    if (m_visibility->isVisible())
        m_turning->start();
    // With a fixed policy the widget takes exactly sizeHint, which is why each state change below
    // calls updateGeometry.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString InlineLoadingIndicator::requestId() const
{
    return m_visibility->requestId();
}

bool InlineLoadingIndicator::isChipShown() const
{
    return m_visibility->isVisible();
}

void InlineLoadingIndicator::showError(const QString &message)
{
    m_toastMessage = message;
    // The flag is set before the animation starts so sizeHint includes the toast immediately.
    m_toastShown = true;
    m_toastMotion->setDirection(QAbstractAnimation::Forward);
    m_toastMotion->start();
    updateGeometry();
    update();
}

void InlineLoadingIndicator::loadingChanged(bool visible)
{
    if (visible) {
        m_turning->start();
    } else {
        m_turning->stop();
        // Each stop schedules one hide. If the toast is already gone, the callback does nothing. A
        // toast raised while loading is hidden waits for the next stop.
        Delay::after(m_toastHideDelay, this, [this] {
            if (!m_toastShown)
                return;
            m_toastShown = false;
            m_toastMotion->setDirection(QAbstractAnimation::Backward);
            m_toastMotion->start();
        });
    }
    updateGeometry();
    update();
}

QSize InlineLoadingIndicator::chipSize() const
{
    const QFontMetrics fm(TypeScale::body());
    // For example, with "..." 12 px wide and a 16 px tall font, the chip is 8+13+4+12 = 37 by 4+16
    // = 20.
    return QSize(chipPadH * 2 + ringDiameter + chipSpacing + fm.horizontalAdvance(dots),
                 chipPadV * 2 + std::max(ringDiameter, fm.height()));
}

QSize InlineLoadingIndicator::toastSize() const
{
    const QFontMetrics fm(TypeScale::body());
    return QSize(inlineToastPadH * 2 + fm.horizontalAdvance(m_toastMessage), inlineToastPadV * 2 + fm.height());
}

QSize InlineLoadingIndicator::sizeHint() const
{
    QSize size = isChipShown() ? chipSize() : QSize(0, 0);
    // During the exit, m_toastShown is already false. The running check keeps room for the toast
    // until its animation ends.
    if (m_toastShown || m_toastMotion->state() == QAbstractAnimation::Running)
        size = size.expandedTo(toastSize());
    return size;
}

void InlineLoadingIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QFont font = TypeScale::body();
    p.setFont(font);
    if (isChipShown()) {
        const QSize chip = chipSize();
        const QRectF box((width() - chip.width()) / 2.0, (height() - chip.height()) / 2.0, chip.width(), chip.height());
        p.fillPath(RoundedShape::path(box, chipRadius), Palette::withOpacity(Palette::textSecondary(pal), 0.1));
        const QRectF ring(box.left() + chipPadH, box.center().y() - ringDiameter / 2.0, ringDiameter, ringDiameter);
        Spinner::paintRing(p, ring, 1.6, Motion::current(m_turning), Spinner::Stroke::Accent, pal);
        p.setPen(Palette::textSecondary(pal));
        p.drawText(QRectF(ring.right() + chipSpacing, box.top(), box.right() - ring.right(), box.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, dots);
    }
    const qreal shown = Motion::current(m_toastMotion, m_toastShown ? 1.0 : 0.0);
    if (shown > 0) {
        // Enters from the top edge and fades; leaves the same way.
        const QSize toast = toastSize();
        // Tracing a 36 px tall toast at shown 0.5: the box top is -18, so half of it sits above
        // the widget's top edge, drawn at half opacity.
        const QRectF box((width() - toast.width()) / 2.0, -toast.height() * (1 - shown), toast.width(), toast.height());
        p.setOpacity(shown);
        p.fillPath(RoundedShape::path(box, inlineToastRadius), Palette::withOpacity(Palette::dangerFill(pal), 0.9));
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, m_toastMessage);
    }
}

} // namespace vantrel
