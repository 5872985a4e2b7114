/*
 * Covers its parent with a translucent black layer and keeps the card centred on it. An event
 * filter on the parent resizes the overlay whenever the parent is resized, and resizeEvent then
 * centres the card again. Each paint draws the panel's shadow and surface under the card's current
 * geometry.
 */
#include "ui/main/EditorOverlay.h"

#include "ui/design/FloatingPanel.h"
#include "ui/design/ShadowSpec.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vantrel {

EditorOverlay::EditorOverlay(QWidget *card, qreal dim, QWidget *parent)
    : QWidget(parent)
    , m_card(card)
    , m_dim(dim)
    , m_panel(std::make_unique<FloatingPanel>(ShadowSpec::card()))
{
    card->setParent(this);
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    placeCard();
}

EditorOverlay::~EditorOverlay() = default;

bool EditorOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void EditorOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

void EditorOverlay::placeCard()
{
    m_card->adjustSize();
    const QSize size = m_card->sizeHint().expandedTo(m_card->minimumSizeHint());
    m_card->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void EditorOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The dim maps to an alpha value: a dim of 0.4 gives qRound(102.0) = 102.
    p.fillRect(rect(), QColor(0, 0, 0, qRound(255 * m_dim)));
    m_panel->paint(p, QRectF(m_card->geometry()), palette(), devicePixelRatioF());
}

void EditorOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left-button release emits tapped; other buttons do nothing here.
    if (event->button() == Qt::LeftButton)
        Q_EMIT tapped();
}

} // namespace vantrel
