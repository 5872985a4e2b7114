/*
 * Covers its parent while a request's loading indicator is visible: LoadingVisibility's
 * visibleChanged drives setShown, which snapshots and blurs the parent before showing. Showing
 * starts the entrance and turning animations, whose changes repaint. paintEvent draws the frosted
 * backdrop, a 40 % black wash, and the card with ring and text, scaled and faded by the entrance
 * value. Hiding stops both animations and drops the snapshot, while an event filter on the parent
 * keeps the overlay covering it and Cancel pinned top right.
 */
#include "ui/design/LoadingOverlay.h"

#include "ui/design/LoadingVisibility.h"
#include "ui/design/Motion.h"
#include "ui/design/Palette.h"
#include "ui/design/Spinner.h"
#include "ui/design/TypeScale.h"

#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>

namespace vantrel {

namespace {
const QString processingText = QStringLiteral("Processing…");
constexpr int cancelInset = 20;

QFont processingFont()
{
    return TypeScale::system(16, QFont::Medium);
}

// A cheap frosted copy of what the overlay covers: shrink, then smooth back up.
QImage frosted(const QImage &source)
{
    if (source.isNull())
        return source;
    // Shrinking to a twelfth and smoothly back up blurs: 1200×800 passes through 100×67, and
    // expandedTo keeps a tiny source from shrinking to an empty size.
    const QSize small = (source.size() / 12).expandedTo(QSize(1, 1));
    QImage blurred = source.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    blurred.setDevicePixelRatio(source.devicePixelRatio());
    return blurred;
}
}

LoadingOverlay::LoadingOverlay(LoadingStateManager *manager, const QString &requestId, QWidget *covered)
    : QWidget(covered)
    , m_visibility(new LoadingVisibility(manager, requestId, this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
    , m_turning(Motion::turning(this))
    , m_entering(Motion::entrance(this, 300))
    , m_panel(ShadowSpec::overlay())
{
    Q_ASSERT(covered);
    m_cancel->setFont(TypeScale::callout());
    m_cancel->adjustSize();
    connect(m_cancel, &QPushButton::clicked, this, &LoadingOverlay::cancelRequested);

    connect(m_entering, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_entrance = value.toReal();
        update();
    });
    // The turning animation only repaints; paintEvent reads its value through Motion::current.
    connect(m_turning, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));

    covered->installEventFilter(this);
    setGeometry(covered->rect());
    connect(m_visibility, &LoadingVisibility::visibleChanged, this, &LoadingOverlay::setShown);
    // Hidden explicitly so it does not appear when its parent is shown; only setShown shows it,
    // after the connection above is in place.
    QWidget::setVisible(false);
    setShown(m_visibility->isVisible());
}

QString LoadingOverlay::requestId() const
{
    return m_visibility->requestId();
}

void LoadingOverlay::setRequestId(const QString &requestId)
{
    m_visibility->setRequestId(requestId);
}

void LoadingOverlay::setShown(bool shown)
{
    // Nothing to do when already in the asked state, so a repeated signal takes no second
    // snapshot.
    if (shown == isVisible())
        return;
    if (shown) {
        // Taken while the overlay is still hidden, so the copy is of the content alone.
        QWidget *covered = parentWidget();
        m_backdrop = frosted(covered->grab().toImage());
        setGeometry(covered->rect());
        // Raised above any sibling laid over the parent after it.
        raise();
    }
    setVisible(shown);
}

QSizeF LoadingOverlay::cardSize() const
{
    const QFontMetricsF fm(processingFont());
    // The ring sits over the text, as wide as the wider of the two; text 100 wide and 20 high
    // gives 100 × 90 of content, and the padding makes the card 164 × 154.
    const qreal contentWidth = std::max<qreal>(ringDiameter, fm.horizontalAdvance(processingText));
    const qreal contentHeight = ringDiameter + cardSpacing + fm.height();
    return QSizeF(contentWidth + 2 * cardPadding, contentHeight + 2 * cardPadding);
}

QRectF LoadingOverlay::cardRect() const
{
    const QSizeF size = cardSize();
    return QRectF(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size);
}

void LoadingOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    if (!m_backdrop.isNull())
        p.drawImage(rect(), m_backdrop);
    p.fillRect(rect(), Palette::withOpacity(Qt::black, 0.4));

    // The card: scaled about its centre from 0.95 and faded in.
    const QRectF card = cardRect();
    p.save();
    p.setOpacity(m_entrance);
    // At entrance 0 the card is at 95 % and transparent, at 0.5 it is at 97.5 %; translating to
    // its centre and back makes it scale about the centre, not the corner.
    const qreal scale = 0.95 + 0.05 * m_entrance;
    p.translate(card.center());
    p.scale(scale, scale);
    p.translate(-card.center());
    m_panel.paint(p, card, pal, devicePixelRatioF());

    // The ring is centred across the card, one padding below its top, and the text lies one
    // spacing below the ring, one line high.
    const QRectF ring(card.center().x() - ringDiameter / 2.0, card.top() + cardPadding, ringDiameter, ringDiameter);
    Spinner::paintRing(p, ring, ringLineWidth, Motion::current(m_turning), Spinner::Stroke::Gradient, pal);
    p.setFont(processingFont());
    p.setPen(Palette::withOpacity(Palette::textPrimary(pal), 0.8));
    p.drawText(QRectF(card.left(), ring.bottom() + cardSpacing, card.width(), QFontMetricsF(processingFont()).height()),
               Qt::AlignHCenter | Qt::AlignTop, processingText);
    p.restore();
}

bool LoadingOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // Keeps Cancel 20 px in from the right and top edges as the parent resizes.
        m_cancel->move(width() - cancelInset - m_cancel->width(), cancelInset);
    }
    return QWidget::eventFilter(watched, event);
}

void LoadingOverlay::showEvent(QShowEvent *event)
{
    m_cancel->move(width() - cancelInset - m_cancel->width(), cancelInset);
    // Each show replays the entrance from its start.
    m_entrance = 0;
    m_entering->start();
    m_turning->start();
    QWidget::showEvent(event);
}

void LoadingOverlay::hideEvent(QHideEvent *event)
{
    m_entering->stop();
    m_turning->stop();
    m_entrance = 0;
    // The snapshot is dropped, so the next show grabs a fresh one.
    m_backdrop = QImage();
    QWidget::hideEvent(event);
}

} // namespace vantrel
