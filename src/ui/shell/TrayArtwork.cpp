/*
 * Produces the tray's icons. The status icon comes from a bundled resource when it loads, and
 * otherwise from a drawn keyboard. Processing frames are drawn as a bolt. Every drawn icon is
 * painted separately at each listed size over a gradient rounded tile, so each panel size gets its
 * own pixmap.
 */
#include "ui/shell/TrayArtwork.h"

#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

// The pictures live in a static library: register them before the first use.
static void registerShellResources()
{
    // Registering the resource is needed before a path into this library's resources can be read.
    Q_INIT_RESOURCE(shell);
}

namespace vantrel {

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64};

// The tile of the application's icon, so every picture reads as Vantrel's on any panel.
void paintTile(QPainter &p, double side)
{
    // For a side of 16 the tile starts at 1,1 and measures 14 square, with a corner radius of
    // 3.52.
    const QRectF tile(side * 0.0625, side * 0.0625, side * 0.875, side * 0.875);
    QLinearGradient gradient(tile.topLeft(), tile.bottomLeft());
    gradient.setColorAt(0, QColor(0x7B, 0x6C, 0xF6));
    gradient.setColorAt(1, QColor(0x4A, 0x3B, 0xC9));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(tile, side * 0.22, side * 0.22);
}

QPainterPath boltPath(double side)
{
    // The icon's spark, in a 128-unit square.
    const double s = side / 128.0;
    QPainterPath path;
    path.moveTo(72 * s, 22 * s);
    path.lineTo(38 * s, 70 * s);
    path.lineTo(60 * s, 70 * s);
    path.lineTo(54 * s, 106 * s);
    path.lineTo(90 * s, 56 * s);
    path.lineTo(68 * s, 56 * s);
    path.closeSubpath();
    return path;
}

QIcon drawn(const std::function<void(QPainter &, double)> &paint)
{
    QIcon icon;
    for (int size : kSizes) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        paintTile(p, size);
        paint(p, size);
        // The painter must end before the pixmap is added to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon TrayArtwork::statusIcon(const QString &resource)
{
    // The static initialiser makes registration happen once, on the first call.
    static const bool registered = (registerShellResources(), true);
    Q_UNUSED(registered);
    QImageReader reader(resource);
    // An image that cannot be read, or that decodes to nothing, falls back to the drawn keyboard.
    if (reader.canRead() && !reader.read().isNull())
        return QIcon(resource);
    return keyboardSymbol();
}

QIcon TrayArtwork::keyboardSymbol()
{
    return drawn([](QPainter &p, double side) {
        const double s = side / 128.0;
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(24 * s, 38 * s, 80 * s, 52 * s), 10 * s, 10 * s);
        p.setBrush(QColor(0x4A, 0x3B, 0xC9));
        // Two rows of five 9-unit keys at a 13-unit pitch; the last column ends at 94, inside the
        // body's right edge at 104.
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 5; ++column)
                p.drawRoundedRect(QRectF((33 + column * 13) * s, (46 + row * 13) * s, 9 * s, 9 * s), 2 * s, 2 * s);
        // A wider bar below the key rows.
        p.drawRoundedRect(QRectF(44 * s, 72 * s, 40 * s, 9 * s), 2 * s, 2 * s);
    });
}

QIcon TrayArtwork::processingFrame(int frame)
{
    // In C++ a negative frame gives a negative remainder; frame -1 gives -1, and adding frameCount
    // before the second modulo turns it into frameCount - 1.
    const int step = ((frame % frameCount) + frameCount) % frameCount;
    return drawn([step](QPainter &p, double side) {
        const QPainterPath bolt = boltPath(side);
        // The outline width is 1 at side 16 and 4 at side 64, and never less than 1.
        const double line = std::max(1.0, side / 16.0);
        // Step 0 fills the bolt. Other steps draw its outline, and step 2 adds a diagonal stroke
        // across it.
        if (step == 0) {
            p.setBrush(Qt::white);
            p.drawPath(bolt);
            return;
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(bolt);
        if (step == 2)
            p.drawLine(QPointF(side * 0.28, side * 0.24), QPointF(side * 0.72, side * 0.80));
    });
}

} // namespace vantrel
