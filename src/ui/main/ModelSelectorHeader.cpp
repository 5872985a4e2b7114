/*
 * Paints the collapsed face of the model picker as one button: a rounded icon tile, the model's
 * name over one line of its description, and a chevron at the right edge. showModel() is the only
 * way state gets in. It stores the model and the expanded flag, refreshes the accessible name and
 * schedules a repaint, so the owner must call it after every change of choice or expansion.
 */
#include "ui/main/ModelSelectorHeader.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/TextFit.h"
#include "ui/design/TypeScale.h"
#include "ui/main/ModelGrouping.h"

#include <QPainter>

namespace vantrel {

namespace {
// Padding in pixels: the horizontal value lies before the tile and after the chevron; the vertical
// value lies above and below the content in sizeHint().
constexpr int selectorHeaderPadH = 16;
constexpr int selectorHeaderPadV = 12;
constexpr int selectorHeaderChevronSize = 12;
QFont selectorHeaderTitleFont() { return TypeScale::weighted(TypeScale::system(16), QFont::Medium); }
QFont selectorHeaderDescriptionFont() { return TypeScale::system(13); }
}

ModelSelectorHeader::ModelSelectorHeader(QWidget *parent)
    : DesignButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ModelSelectorHeader::showModel(const std::optional<ModelInfo> &model, bool expanded)
{
    m_model = model;
    m_expanded = expanded;
    setAccessibleName(title());
    update();
}

QString ModelSelectorHeader::title() const
{
    return m_model ? m_model->displayName : tr("Select Model");
}

QSize ModelSelectorHeader::sizeHint() const
{
    // Height is the taller of the tile and the two text lines with 2 px between them, plus 2 × 12
    // px padding. The width of 360 is only a hint, since the policy lets the header expand.
    const int text = QFontMetrics(selectorHeaderTitleFont()).height() + 2 + QFontMetrics(selectorHeaderDescriptionFont()).height();
    return QSize(360, std::max(ModelGrouping::tileSide, text) + 2 * selectorHeaderPadV);
}

void ModelSelectorHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    if (isHovered())
        p.fillRect(rect(), Palette::withOpacity(Palette::textPrimary(pal), 0.03));
    if (showsFocusRing()) {
        p.setPen(QPen(Palette::accent(pal), 1.5));
        p.setBrush(Qt::NoBrush);
        // The focus ring is inset by 2 px on each side so its 1.5 px stroke lies inside the
        // widget's edge.
        p.drawPath(RoundedShape::innerStroke(QRectF(rect()).adjusted(2, 2, -2, -2), 12, 1.5));
    }
    const QRectF tile(selectorHeaderPadH, (height() - ModelGrouping::tileSide) / 2.0, ModelGrouping::tileSide, ModelGrouping::tileSide);
    ModelGrouping::paintTile(p, tile, ModelGrouping::iconFor(m_model, pal), devicePixelRatioF());

    const int left = selectorHeaderPadH + ModelGrouping::tileSide + 10;
    // Text width is what remains after the tile, a 10 px gap, the right padding, the chevron and
    // another 10 px gap. Longer titles and descriptions are shortened by TextFit to this width.
    const int available = width() - left - selectorHeaderPadH - selectorHeaderChevronSize - 10;
    const QFontMetrics titles(selectorHeaderTitleFont());
    const QFontMetrics descriptions(selectorHeaderDescriptionFont());
    // With no model only the title line is drawn, so the block shrinks to one line and the title
    // is centred in the full height instead of sitting above an empty description line.
    const int block = titles.height() + (m_model ? 2 + descriptions.height() : 0);
    int y = (height() - block) / 2;
    p.setFont(selectorHeaderTitleFont());
    p.setPen(Palette::textPrimary(pal));
    p.drawText(QRect(left, y, available, titles.height()), Qt::AlignLeft | Qt::AlignVCenter, TextFit::fitted(selectorHeaderTitleFont(), title(), available));
    if (m_model) {
        y += titles.height() + 2;
        p.setFont(selectorHeaderDescriptionFont());
        p.setPen(Palette::textSecondary(pal));
        p.drawText(QRect(left, y, available, descriptions.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   TextFit::fitted(selectorHeaderDescriptionFont(), m_model->description, available));
    }
    // Chevron up while expanded and down while collapsed, centred vertically against the right
    // padding.
    p.drawPixmap(QPoint(width() - selectorHeaderPadH - selectorHeaderChevronSize, (height() - selectorHeaderChevronSize) / 2),
                 IconRegistry::pixmap(m_expanded ? "chevron.up"_sym : "chevron.down"_sym, selectorHeaderChevronSize, Palette::textSecondary(pal),
                                      devicePixelRatioF()));
}

} // namespace vantrel
