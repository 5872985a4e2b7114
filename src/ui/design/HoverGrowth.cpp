/*
 * Grows a widget about its centre on hover without moving its neighbours. A custom layout item
 * asks the layout for the fully grown size, then places the widget at its resting size, centred in
 * that room, and reports the resting rect back. On each eased scale step, HoverGrowth sets the
 * widget's geometry to that rect widened evenly on each side. Hovering eases toward the hovered
 * scale, while leaving or hiding eases back to 1.
 */
#include "ui/design/HoverGrowth.h"

#include "ui/design/EasedScale.h"

#include <QEvent>
#include <QLayoutItem>
#include <QWidget>

#include <cmath>

namespace vantrel {

// A widget item that asks for the room of the grown widget and places the widget at its own
// size in the middle of what it gets.
class HoverGrowth::Item : public QWidgetItem
{
public:
    Item(QWidget *widget, HoverGrowth *growth)
        : QWidgetItem(widget)
        , m_growth(growth)
    {
    }

    QSize sizeHint() const override { return grown(QWidgetItem::sizeHint()); }
    QSize minimumSize() const override { return grown(QWidgetItem::minimumSize()); }
    QSize maximumSize() const override { return grown(QWidgetItem::maximumSize()); }
    QRect geometry() const override { return m_place; }

    void setGeometry(const QRect &place) override
    {
        m_place = place;
        const qreal scale = factor();
        // This is the inverse of grown(): at scale 1.05, a 105 px place gives a 100 px resting
        // width, truncated to whole pixels.
        QRect resting(QPoint(0, 0), QSize(int(place.width() / scale), int(place.height() / scale)));
        resting.moveCenter(place.center());
        QWidgetItem::setGeometry(resting);
        if (m_growth)
            m_growth->rest(widget()->geometry());
    }

private:
    // Scales below 1 are clamped to 1, so the item never asks for less than the widget's own size.
    qreal factor() const { return m_growth ? std::max<qreal>(1.0, m_growth->m_hoveredScale) : 1.0; }
    QSize grown(QSize size) const
    {
        const qreal scale = factor();
        const auto grow = [scale](int length) {
            // An unbounded maximum stays QWIDGETSIZE_MAX and grown sizes are capped there, so
            // scaling cannot pass the limit.
            return length >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : std::min<int>(QWIDGETSIZE_MAX, int(std::ceil(length * scale)));
        };
        return QSize(grow(size.width()), grow(size.height()));
    }

    QPointer<HoverGrowth> m_growth;
    QRect m_place;
};

HoverGrowth::HoverGrowth(QWidget *target, qreal hoveredScale, int durationMs)
    : QObject(target)
    , m_target(target)
    , m_hoveredScale(hoveredScale)
    , m_scale(new EasedScale(durationMs, this))
{
    target->setAttribute(Qt::WA_Hover);
    target->installEventFilter(this);
    connect(m_scale, &EasedScale::scaleChanged, this, &HoverGrowth::apply);
}

QLayoutItem *HoverGrowth::layoutItem()
{
    Q_ASSERT(!m_itemMade);
    m_itemMade = true;
    return new Item(m_target, this);
}

void HoverGrowth::rest(const QRect &resting)
{
    m_resting = resting;
    apply();
}

void HoverGrowth::apply()
{
    if (!m_target || !m_resting.isValid())
        return;
    // Whole pixels on each side alike, so the middle stays where it is.
    const qreal grow = m_scale->scale() - 1.0;
    // For example, a 100 px rest at scale 1.05 gives qRound(2.5) = 3 px on each side, 106 px in
    // all.
    const int dx = qRound(m_resting.width() * grow / 2.0);
    const int dy = qRound(m_resting.height() * grow / 2.0);
    const QRect grown = m_resting.adjusted(-dx, -dy, dx, dy);
    if (m_target->geometry() != grown)
        m_target->setGeometry(grown);
}

bool HoverGrowth::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::HoverEnter:
            // A disabled widget does not grow, but it still eases back on leave or hide.
            if (m_target->isEnabled())
                m_scale->animateTo(m_hoveredScale);
            break;
        case QEvent::HoverLeave:
        case QEvent::Hide:
            m_scale->animateTo(1.0);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vantrel
