/*
 * Paints one model row itself: press and hover shading, the icon at the left, the name and at most
 * two lines of description beside it, then the check mark and focus ring. heightForWidth and
 * paintEvent measure the text the same way, through textBox and the same fonts, so the height a
 * layout grants is the height the text needs. setSelected keeps the accessible name in step with
 * the check mark.
 */
#include "ui/main/ModelRowButton.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/TextFit.h"
#include "ui/design/TypeScale.h"
#include "ui/main/ModelGrouping.h"

#include <QPainter>

namespace vantrel {

namespace {
// Across a row: 16 padding, the 24-pixel tile, a 10 gap, the text, a 10 gap, the 16-pixel check,
// 16 padding.
constexpr int modelRowPadH = 16;
constexpr int modelRowPadV = 10;
constexpr int modelRowSpacing = 10;
constexpr int checkSize = 16;

QFont nameFont() { return TypeScale::weighted(TypeScale::body(), QFont::Medium); }
QFont modelRowDescriptionFont() { return TypeScale::caption(); }
}

ModelRowButton::ModelRowButton(const ModelInfo &model, Look look, QWidget *parent)
    : DesignButton(parent)
    , m_model(model)
    , m_look(look)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setToolTip(model.id);
    setAccessibleDescription(model.description);
    // Run here as well so the accessible name is set from the start.
    setSelected(false);
}

void ModelRowButton::setSelected(bool selected)
{
    m_selected = selected;
    // Read out as drawn: the model's name, and whether it is the one chosen (the check mark).
    setAccessibleName(selected ? tr("%1, selected").arg(m_model.displayName) : m_model.displayName);
    update();
}

QRect ModelRowButton::textBox(int width) const
{
    // At width 320: left = 16 + 24 + 10 = 50, and the text width is 320 − 50 − 16 − 16 − 10 = 228.
    // The floor of 40 keeps a narrow row from getting a negative width. The height is unused and
    // left at 0.
    const int left = modelRowPadH + ModelGrouping::tileSide + modelRowSpacing;
    return QRect(left, modelRowPadV, std::max(40, width - left - modelRowPadH - checkSize - modelRowSpacing), 0);
}

int ModelRowButton::heightForWidth(int width) const
{
    const QFontMetrics names(nameFont());
    const QFontMetrics descriptions(modelRowDescriptionFont());
    const QRect box = textBox(width);
    // Measured in a very tall box with word wrap, so the result is the full wrapped height, which
    // is then capped at two lines.
    const QRect described = descriptions.boundingRect(QRect(0, 0, box.width(), 10000), Qt::TextWordWrap, m_model.description);
    const int descriptionHeight = std::min(described.height(), 2 * descriptions.height());
    // With a 17-pixel name line and a 30-pixel description: 17 + 2 + 30 = 49, plus 20 padding,
    // gives 69. A row is never shorter than 24 + 20 = 44.
    return std::max(ModelGrouping::tileSide, names.height() + 2 + descriptionHeight) + 2 * modelRowPadV;
}

QSize ModelRowButton::sizeHint() const
{
    return QSize(320, heightForWidth(320));
}

void ModelRowButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    if (m_look == Look::Tiled && m_selected)
        p.fillRect(rect(), Palette::withOpacity(Palette::accent(pal), 0.1));
    if (isDown())
        p.fillRect(rect(), Palette::withOpacity(Palette::textPrimary(pal), 0.08));
    else if (isHovered())
        p.fillRect(rect(), Palette::withOpacity(Palette::textPrimary(pal), 0.04));

    const QRectF tile(modelRowPadH, (height() - ModelGrouping::tileSide) / 2.0, ModelGrouping::tileSide, ModelGrouping::tileSide);
    ModelGrouping::Icon icon = ModelGrouping::iconFor(m_model, pal);
    // The plain look draws an 18-pixel symbol in the accent colour, ignoring both the icon's own
    // colour and the tile.
    if (m_look == Look::Plain) {
        p.drawPixmap(QPointF(tile.center().x() - 9, tile.center().y() - 9).toPoint(),
                     IconRegistry::pixmap(icon.symbol, 18, Palette::accent(pal), devicePixelRatioF()));
    } else {
        ModelGrouping::paintTile(p, tile, icon, devicePixelRatioF());
    }

    const QRect box = textBox(width());
    const QFontMetrics names(nameFont());
    const QFontMetrics descriptions(modelRowDescriptionFont());
    // The same measurement as in heightForWidth, so the drawn block matches the height that was
    // asked for.
    const QRect described = descriptions.boundingRect(QRect(0, 0, box.width(), 10000), Qt::TextWordWrap, m_model.description);
    const int descriptionHeight = std::min(described.height(), 2 * descriptions.height());
    const int block = names.height() + 2 + descriptionHeight;
    // The block is centred, so a row taller than its text keeps the text in the middle.
    int y = (height() - block) / 2;
    p.setFont(nameFont());
    p.setPen(Palette::textPrimary(pal));
    p.drawText(QRect(box.left(), y, box.width(), names.height()), Qt::AlignLeft | Qt::AlignVCenter,
               TextFit::fitted(nameFont(), m_model.displayName, box.width()));
    y += names.height() + 2;
    p.setFont(modelRowDescriptionFont());
    p.setPen(Palette::textSecondary(pal));
    p.drawText(QRect(box.left(), y, box.width(), descriptionHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               m_model.description);

    if (m_selected) {
        const QColor check = m_look == Look::Plain ? Palette::green(pal) : Palette::accent(pal);
        p.drawPixmap(QPoint(width() - modelRowPadH - checkSize, (height() - checkSize) / 2),
                     IconRegistry::pixmap("checkmark.circle.fill"_sym, checkSize, check, devicePixelRatioF()));
    }
    // The ring is inset by a pixel so the 1.5-pixel pen stays inside the widget.
    if (showsFocusRing()) {
        p.setPen(QPen(Palette::accent(pal), 1.5));
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

} // namespace vantrel
