/*
 * Maps symbol names to icons and tinted pixmaps. Each table entry names a symbol, an optional
 * desktop-theme icon and a bundled SVG drawing. pixmap() looks the symbol up and renders it at
 * device pixels from the theme icon, when theme icons are on and one exists, or else from the
 * drawing. It tints the result and keeps it in QPixmapCache. icon() wraps the same path in an icon
 * engine, so QIcon users get a glyph of the right colour and size.
 */
#include "ui/design/IconRegistry.h"

#include "core/Log.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is called from this file-scope helper.
static void initSymbolResources()
{
    Q_INIT_RESOURCE(symbols);
}

namespace vantrel {

namespace {
// A process-wide switch read by themeIcon() and folded into the pixmap cache keys, so toggling it
// never returns a pixmap rendered from the other source.
bool themeIcons = true;

// Our drawings are black glyphs whose white parts are cut-outs (a tick inside a filled circle):
// the result's coverage is the glyph's darkness, filled with the requested colour.
QImage tintByDarkness(const QImage &source, const QColor &color)
{
    QImage in = source.convertToFormat(QImage::Format_ARGB32);
    QImage out(in.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb tint = color.rgba();
    for (int y = 0; y < in.height(); ++y) {
        const QRgb *src = reinterpret_cast<const QRgb *>(in.constScanLine(y));
        QRgb *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < in.width(); ++x) {
            // Coverage is alpha times darkness: opaque black gives 255 and opaque white gives 0. A
            // pixel with alpha 128 and gray 128 gives 128 * 127 / 255 = 63.
            const int coverage = qAlpha(src[x]) * (255 - qGray(src[x])) / 255;
            // The tint's own alpha scales the coverage, and the colour channels are multiplied by
            // it because the output is premultiplied.
            const int a = coverage * qAlpha(tint) / 255;
            dst[x] = qRgba(qRed(tint) * a / 255, qGreen(tint) * a / 255, qBlue(tint) * a / 255, a);
        }
    }
    return out;
}

// A theme icon may be coloured: keep only its shape.
QImage tintByAlpha(const QImage &source, const QColor &color)
{
    QImage out = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    // SourceIn keeps each pixel's alpha and replaces its colour with the fill, dropping any colour
    // the theme drew.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

QIcon themeIcon(const IconRegistry::Entry &entry)
{
    if (!themeIcons || !entry.themeName)
        return {};
    const QString name = QString::fromLatin1(entry.themeName);
    // The symbolic variant is tried first, with the plain name as the fallback.
    for (const QString &candidate : {name + QStringLiteral("-symbolic"), name}) {
        if (QIcon::hasThemeIcon(candidate))
            return QIcon::fromTheme(candidate);
    }
    return {};
}

QImage render(const IconRegistry::Entry &entry, int pixelSize, const QColor &color)
{
    const QIcon theme = themeIcon(entry);
    if (!theme.isNull()) {
        const QImage image = theme.pixmap(QSize(pixelSize, pixelSize)).toImage();
        // A theme icon that yields no image falls through to the bundled drawing.
        if (!image.isNull())
            return tintByAlpha(image, color);
    }
    return IconRegistry::drawing(entry, pixelSize, color);
}

class SymbolEngine : public QIconEngine
{
public:
    SymbolEngine(IconRegistry::Entry entry, QColor color) : m_entry(entry), m_color(color) {}

    QIconEngine *clone() const override { return new SymbolEngine(m_entry, m_color); }
    QString key() const override { return QStringLiteral("vantrel-symbol"); }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The pixmap is requested at the painter device's ratio so the glyph stays sharp on
        // high-density screens.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = std::min(rect.width(), rect.height());
        const QPixmap pm = scaledPixmap(QSize(side, side), mode, state, dpr);
        // The glyph is square, so in a non-square rect it is centred along the longer side.
        const QRect target(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
        painter->drawPixmap(target, pm);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        QColor color = m_color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.4);
        const int side = std::min(size.width(), size.height());
        return IconRegistry::pixmap(Symbol(m_entry.symbol), side, color, scale);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }

    QString iconName() override { return QString::fromLatin1(m_entry.symbol); }

private:
    IconRegistry::Entry m_entry;
    QColor m_color;
};
} // namespace

const QList<IconRegistry::Entry> &IconRegistry::entries()
{
    // Each entry holds the symbol name that find() matches, a theme icon name or nullptr for none,
    // and the drawing's file name in the symbols resource. Some symbols share one drawing.
    static const QList<Entry> table = {
        {"magnifyingglass", "edit-find", "search"},
        {"xmark", "window-close", "xmark"},
        {"xmark.circle.fill", "edit-clear", "xmark-circle-fill"},
        {"checkmark", "object-select", "checkmark"},
        {"checkmark.circle.fill", "emblem-ok", "checkmark-circle-fill"},
        {"checkmark.seal.fill", nullptr, "checkmark-seal-fill"},
        {"checkmark.square.fill", "checkbox-checked", "checkmark-square-fill"},
        {"square", "checkbox", "square"},
        {"circle", nullptr, "circle"},
        {"exclamationmark.triangle", "dialog-warning", "warning"},
        {"exclamationmark.triangle.fill", nullptr, "warning-fill"},
        {"chevron.down", "pan-down", "chevron-down"},
        {"chevron.up", "pan-up", "chevron-up"},
        {"chevron.right", "pan-end", "chevron-right"},
        {"chevron.left", "pan-start", "chevron-left"},
        {"trash", "user-trash", "trash"},
        {"pencil", "document-edit", "pencil"},
        {"plus", "list-add", "plus"},
        {"arrow.clockwise", "view-refresh", "arrow-clockwise"},
        {"clock", "document-open-recent", "clock"},
        {"clock.fill", nullptr, "clock-fill"},
        {"keyboard", "input-keyboard", "keyboard"},
        {"keyboard.fill", nullptr, "keyboard-fill"},
        {"text.bubble", nullptr, "text-bubble"},
        {"person.circle", "avatar-default", "person-circle"},
        {"person.circle.fill", nullptr, "person-circle-fill"},
        {"person.fill", nullptr, "person-fill"},
        {"person.3", "system-users", "person-3"},
        {"arrow.up.circle", nullptr, "arrow-up-circle"},
        {"arrow.up.circle.fill", nullptr, "arrow-up-circle-fill"},
        {"arrow.down.circle", nullptr, "arrow-down-circle"},
        {"arrow.down.circle.fill", nullptr, "arrow-down-circle-fill"},
        {"arrow.right.circle.fill", nullptr, "arrow-right-circle-fill"},
        {"arrow.right.square.fill", nullptr, "arrow-right-square-fill"},
        {"arrow.right", "go-next", "arrow-right"},
        {"arrow.left", "go-previous", "arrow-left"},
        {"gearshape", "preferences-system", "gear"},
        {"gearshape.fill", nullptr, "gear-fill"},
        {"gear.fill", nullptr, "gear-fill"},
        {"gear.circle.fill", nullptr, "gear-circle-fill"},
        {"sparkles", nullptr, "sparkles"},
        {"brain.head.profile", nullptr, "brain"},
        {"cpu", nullptr, "cpu"},
        {"cpu.fill", nullptr, "cpu-fill"},
        // A key cap, not a platform's modifier glyph.
        {"command.fill", nullptr, "keycap"},
        {"lock.fill", nullptr, "lock-fill"},
        {"lock.shield.fill", nullptr, "shield-lock"},
        {"envelope.fill", nullptr, "envelope-fill"},
        {"creditcard.fill", nullptr, "creditcard-fill"},
        {"bolt", nullptr, "bolt"},
        {"bolt.fill", nullptr, "bolt-fill"},
        {"bolt.slash", nullptr, "bolt-slash"},
        {"cloud", "weather-overcast", "cloud"},
        {"hourglass", nullptr, "hourglass"},
        {"calendar", "x-office-calendar", "calendar"},
        {"calendar.badge.clock", nullptr, "calendar-clock"},
        {"chart.bar.fill", nullptr, "chart-bar"},
        {"wifi.slash", "network-wireless-offline", "wifi-slash"},
        {"list.bullet.clipboard", nullptr, "clipboard-list"},
        {"list.clipboard.fill", nullptr, "clipboard-list-fill"},
        {"doc.on.doc", "edit-copy", "copy"},
        {"eye.fill", nullptr, "eye-fill"},
        {"info.circle", "dialog-information", "info-circle"},
        {"info.circle.fill", nullptr, "info-circle-fill"},
        // Applications in a grid: any program the user works in.
        {"app.fill", "view-app-grid", "app-grid"},
        {"rectangle.stack.badge.plus", nullptr, "stack-plus"},
        // A vendor's logo stands for "this computer": a plain desktop display.
        {"applelogo", "computer", "computer"},
        // This desktop, named without any vendor: the header's platform chip.
        {"desktopcomputer", "computer", "computer"},
        {"key", "dialog-password", "key"},
    };
    return table;
}

std::optional<IconRegistry::Entry> IconRegistry::find(const QString &symbolName)
{
    // This is a linear search by exact name: the first match wins, and an unknown name yields
    // nullopt.
    for (const Entry &entry : entries()) {
        if (symbolName == QLatin1String(entry.symbol))
            return entry;
    }
    return std::nullopt;
}

QIcon IconRegistry::icon(Symbol symbol, const QColor &color)
{
    const auto entry = find(symbol.name());
    if (!entry) {
        // An unknown symbol is logged and gives a null icon, so it draws nothing.
        qCWarning(Log::ui(), "No icon for symbol %s", qUtf8Printable(symbol.name()));
        return {};
    }
    return QIcon(new SymbolEngine(*entry, color));
}

QPixmap IconRegistry::pixmap(Symbol symbol, int logicalSize, const QColor &color, qreal dpr)
{
    const auto entry = find(symbol.name());
    // Unknown symbols and sizes of zero or less give a null pixmap.
    if (!entry || logicalSize <= 0)
        return {};
    // Rendering happens at device pixels, so 16 logical pixels at ratio 1.5 become 24 px. The
    // ratio set afterwards makes the result draw at 16 logical pixels.
    const int pixels = qRound(logicalSize * dpr);
    // The key holds the name, device size, full ARGB colour in hex and icon source, so each
    // combination is cached apart.
    const QString key = QStringLiteral("vantrel-symbol:%1:%2:%3:%4")
                            .arg(symbol.name(), QString::number(pixels), QString::number(color.rgba(), 16),
                                 themeIcons ? QStringLiteral("t") : QStringLiteral("o"));
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        pm = QPixmap::fromImage(render(*entry, pixels, color));
        QPixmapCache::insert(key, pm);
    }
    // The ratio is set on every return because one cached pixmap serves any request of the same
    // device size. For example, 12 at ratio 2 and 24 at ratio 1 both use the 24 px image.
    pm.setDevicePixelRatio(dpr);
    return pm;
}

QImage IconRegistry::drawing(const Entry &entry, int pixelSize, const QColor &color)
{
    // A function-local static registers the resources exactly once, on the first drawing, even
    // when the first calls run at the same time.
    static const bool resourcesReady = (initSymbolResources(), true);
    Q_UNUSED(resourcesReady);
    // Through Qt's SVG image plugin, which brings the SVG library in with the first drawing
    // rather than with the program.
    QImageReader reader(QStringLiteral(":/vantrel/symbols/%1.svg").arg(QLatin1String(entry.drawing)), "svg");
    // The scaled size makes the SVG render directly at the requested pixels instead of being
    // resized from a bitmap.
    reader.setScaledSize(QSize(pixelSize, pixelSize));
    QImage image = reader.read();
    if (image.isNull()) {
        qCWarning(Log::ui(), "Symbol drawing %s is missing", entry.drawing);
        // A missing drawing still yields a transparent image of the requested size, so callers get
        // the expected dimensions.
        image = QImage(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }
    // Unlike theme icons, drawings are tinted by darkness, because their white parts are cut-outs
    // rather than transparency.
    return tintByDarkness(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), color);
}

void IconRegistry::setThemeIconsEnabled(bool enabled)
{
    // Pixmaps already cached remain, but the changed key suffix makes later requests render
    // afresh.
    themeIcons = enabled;
}

bool IconRegistry::themeIconsEnabled()
{
    return themeIcons;
}

} // namespace vantrel
