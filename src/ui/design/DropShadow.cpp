/*
 * Draws a blurred, coloured copy of a target widget's rounded shape as a separate widget stacked
 * just under it. The shadow parents itself to the target's parent, or with setFindsRoom to the
 * nearest ancestor whose rect holds the whole shadow, and filters events of the target and every
 * widget between them so that any move, resize, show, hide, restack or reparent reruns follow().
 * render() builds the image once: an alpha mask of the shape, three box-blur passes each way, then
 * the colour. paintEvent keeps that image until the widget's size, the device pixel ratio or the
 * look changes.
 */
#include "ui/design/DropShadow.h"

#include "ui/design/RoundedShape.h"

#include <QEvent>
#include <QPainter>

#include <cmath>
#include <vector>

namespace vantrel {

namespace {
// One box-blur pass over an 8-bit alpha image, along rows (horizontal) or columns.
void boxBlur(QImage &image, int radius, bool horizontal)
{
    if (radius < 1)
        return;
    const int w = image.width(), h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<int> line(length);
    // Pixels past the image's ends count as zero while the sum is still divided by the full
    // window, so edges fade: with radius 2 the window is 5, and a lone 255 becomes 51 at five
    // places.
    const int window = 2 * radius + 1;
    for (int i = 0; i < lines; ++i) {
        auto at = [&](int k) -> uchar & {
            return horizontal ? image.scanLine(i)[k] : image.scanLine(k)[i];
        };
        // The copy keeps the sums on the original values; results written in place would feed the
        // later sums.
        for (int k = 0; k < length; ++k)
            line[k] = at(k);
        int sum = 0;
        for (int k = -radius; k <= radius; ++k)
            sum += (k >= 0 && k < length) ? line[k] : 0;
        for (int k = 0; k < length; ++k) {
            at(k) = uchar(sum / window);
            // The window slides one step: the value entering at k + radius + 1 is added and the
            // one leaving at k - radius dropped, so each pixel costs the same whatever the radius.
            const int out = k - radius, in = k + radius + 1;
            sum += (in < length ? line[in] : 0) - (out >= 0 ? line[out] : 0);
        }
    }
}
}

DropShadow::DropShadow(QWidget *target, const ShadowSpec &look)
    : QWidget(target->parentWidget())
    , m_target(target)
    , m_look(look)
{
    // Mouse events pass through to what lies beneath the shadow.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    connect(target, &QObject::destroyed, this, &QObject::deleteLater);
    follow();
}

// An equal look keeps the cached image and geometry.
void DropShadow::setLook(const ShadowSpec &look)
{
    if (look == m_look)
        return;
    m_look = look;
    m_cache = QImage();
    follow();
    update();
}

int DropShadow::blurReach(const ShadowSpec &look)
{
    // A Gaussian of sigma = radius / 2 fades out within three sigmas.
    return int(std::ceil(look.radius * 1.5));
}

QMargins DropShadow::reach() const
{
    const int blur = blurReach(m_look);
    return QMargins(blur, blur, blur, blur);
}

QImage DropShadow::render(const QSize &shapeSize, const ShadowSpec &look, qreal dpr)
{
    const int blur = blurReach(look);
    // The canvas is widened by the reach on every side, and the shape is drawn inset by it, so the
    // blur has room to spread.
    const QSize logical = shapeSize + QSize(2 * blur, 2 * blur);
    QImage mask((QSizeF(logical) * dpr).toSize(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.fillPath(RoundedShape::path(QRectF(blur, blur, shapeSize.width(), shapeSize.height()), look.cornerRadius),
                   Qt::black);
    }
    // Three box passes approximate the Gaussian: box width from sigma = radius / 2.
    const qreal sigma = look.radius / 2.0 * dpr;
    // Box radius for three passes: radius 8 at ratio 1 gives sigma 4, sqrt(65) ≈ 8.06, (8.06 − 1)
    // / 2 ≈ 3.53, rounded to 4.
    const int box = int(std::round((std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) - 1.0) / 2.0));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(mask, box, true);
        boxBlur(mask, box, false);
    }
    QImage shadow(mask.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(look.color);
    {
        QPainter p(&shadow);
        // DestinationIn keeps the colour only where the mask has alpha, scaled by it.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
    }
    shadow.setDevicePixelRatio(dpr);
    return shadow;
}

void DropShadow::setFindsRoom(bool on)
{
    m_findsRoom = on;
    follow();
}

void DropShadow::follow()
{
    if (!m_target)
        return;
    QWidget *host = m_target->parentWidget();
    if (!host || m_target->isWindow()) {
        hide();
        return;
    }
    // The shadow's rect in the host's coordinates: the target's geometry moved by the look's
    // offset and grown by the blur reach.
    QRect shape = m_target->geometry().translated(qRound(m_look.x), qRound(m_look.y)).marginsAdded(reach());
    while (m_findsRoom && !host->rect().contains(shape) && !host->isWindow() && host->parentWidget()) {
        // Each step up adds the host's position, converting the rect into its parent's
        // coordinates; the climb stops at a window or once the rect fits.
        shape.translate(host->pos());
        host = host->parentWidget();
    }
    watch(host);
    if (parentWidget() != host)
        setParent(host);
    setGeometry(shape);
    // Shown only while the target is on screen: a target hidden before it was ever shown sends
    // no hide event, and its shadow must not appear alone when the window opens.
    setVisible(m_target->isVisible());
    // stackUnder needs a sibling, so this finds the target's ancestor that is a direct child of
    // the host.
    QWidget *branch = m_target;
    while (branch->parentWidget() != host)
        branch = branch->parentWidget();
    stackUnder(branch);
}

void DropShadow::watch(QWidget *host)
{
    // The widgets between the target and the shadow's parent: their moves move the target.
    QList<QPointer<QWidget>> between;
    for (QWidget *w = m_target->parentWidget(); w && w != host; w = w->parentWidget())
        between.append(w);
    if (between == m_between)
        return;
    for (const QPointer<QWidget> &w : std::as_const(m_between))
        if (w && !between.contains(w))
            w->removeEventFilter(this);
    for (const QPointer<QWidget> &w : std::as_const(between))
        if (!m_between.contains(w))
            w->installEventFilter(this);
    m_between = between;
}

bool DropShadow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target || (watched->isWidgetType() && m_between.contains(static_cast<QWidget *>(watched)))) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
        case QEvent::ParentChange:
            follow();
            break;
        default:
            break;
        }
    }
    // Events are only watched, never consumed.
    return QWidget::eventFilter(watched, event);
}

void DropShadow::paintEvent(QPaintEvent *)
{
    if (!m_target)
        return;
    const qreal dpr = devicePixelRatioF();
    // The cache's logical size is the target's size plus twice the reach, which equals the
    // widget's size when follow() set the geometry.
    if (m_cache.isNull() || m_cache.deviceIndependentSize().toSize() != size() || m_cache.devicePixelRatio() != dpr)
        m_cache = render(m_target->size(), m_look, dpr);
    QPainter p(this);
    p.drawImage(QPointF(0, 0), m_cache);
}

} // namespace vantrel
