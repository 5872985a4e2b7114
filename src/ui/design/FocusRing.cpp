/*
 * Overlays a child widget on its target that strokes a 2 px accent ring inside the edge while the
 * target has focus. It reacts to application-wide focus changes and to the target's resizes, new
 * children and focus-in events. Each follow() refits the ring to the target's rect, decides
 * visibility from focus and the click rule, and raises the ring above its siblings.
 */
#include "ui/design/FocusRing.h"

#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>

namespace vantrel {

FocusRing *FocusRing::attach(QWidget *target, int cornerRadius, Shown shown)
{
    return new FocusRing(target, cornerRadius, shown);
}

FocusRing::FocusRing(QWidget *target, int cornerRadius, Shown shown)
    : QWidget(target)
    , m_target(target)
    , m_radius(cornerRadius)
    , m_shown(shown)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    // The application's focus change, not the target's focus events: a target whose focus is
    // its proxy's is told nothing when that proxy loses the focus.
    connect(qApp, &QApplication::focusChanged, this, &FocusRing::follow);
    follow();
}

void FocusRing::follow()
{
    if (!m_target)
        return;
    setGeometry(m_target->rect());
    setVisible(m_target->hasFocus() && !(m_shown == Shown::UnlessClicked && m_clicked));
    // Raising keeps the ring above children added after it, which is why ChildAdded also triggers
    // follow().
    if (isVisible())
        raise();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::ChildAdded:
            follow();
            break;
        case QEvent::FocusIn:
            // This is recorded before follow() so the UnlessClicked rule sees how this focus
            // arrived.
            m_clicked = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason;
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::withOpacity(Palette::accent(palette()), 0.8), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(RoundedShape::innerStroke(QRectF(rect()), m_radius, 2));
}

} // namespace vantrel
