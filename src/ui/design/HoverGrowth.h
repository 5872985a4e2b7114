#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QLayoutItem;
class QWidget;

namespace vantrel {

class EasedScale;

// Grows a widget about its centre while the pointer is over it, easing there and back, by
// laying it out larger than the place its layout gives it: what it holds (child labels too) is
// laid out again at each step, so its text stays sharp, and nothing around it moves. The
// widget goes into its layout through layoutItem(), which keeps the room it grows into free.
class HoverGrowth : public QObject
{
    Q_OBJECT
public:
    HoverGrowth(QWidget *target, qreal hoveredScale, int durationMs);

    // The item to add to a layout in the target's place (addItem); made once, owned by the layout.
    QLayoutItem *layoutItem();

    qreal hoveredScale() const { return m_hoveredScale; }
    EasedScale *scale() const { return m_scale; }
    // Where the layout puts the widget at its own size.
    QRect restingGeometry() const { return m_resting; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Item;
    void rest(const QRect &resting);
    void apply();

    QPointer<QWidget> m_target;
    qreal m_hoveredScale;
    EasedScale *m_scale;
    QRect m_resting;
    bool m_itemMade = false;
};

} // namespace vantrel
