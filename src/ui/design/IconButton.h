#pragma once

#include "ui/design/DesignButton.h"
#include "ui/design/Symbol.h"

#include <QColor>

#include <optional>

class QPainter;

namespace vantrel {

// A symbol on a 28 x 28 tile with corner radius 8. The tile is Palette::surface() unless a tint
// is set; the symbol takes the surrounding text colour (the widget's WindowText). The action is
// clicked(); give it a tool tip, as the symbol is its only label. Hover and press shade the tile.
class IconButton : public DesignButton
{
    Q_OBJECT
public:
    explicit IconButton(Symbol systemImage, QWidget *parent = nullptr);
    IconButton(Symbol systemImage, const QColor &tint, QWidget *parent = nullptr);

    Symbol systemImage() const { return m_symbol; }
    void setSystemImage(Symbol symbol);
    // The tile colour; none means Palette::surface() of the current palette.
    std::optional<QColor> tint() const { return m_tint; }
    void setTint(std::optional<QColor> tint);
    QColor tileColor() const;

    QSize sizeHint() const override;

    // The tile as the button draws it, for views that paint many of them (table rows).
    enum class Shade { None, Hover, Pressed };
    static void paintTile(QPainter &painter, const QRectF &box, Symbol symbol, const QColor &tile, const QPalette &palette,
                          const QFont &font, qreal devicePixelRatio, Shade shade = Shade::None);

    static constexpr int side = 28;
    static constexpr int cornerRadius = 8;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Symbol m_symbol;
    std::optional<QColor> m_tint;
};

} // namespace vantrel
