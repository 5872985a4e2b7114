/*
 * Paints every cell of the history table by hand. paint first lays down the row background. It
 * then stops for the Load More row, draws a status pill in the status column, a trash icon in the
 * actions column, or one fitted line of text in the column's font for the rest. Row hover,
 * remove-button hover and the button's rectangle come from the owning table view, kept as m_table.
 * All texts, alignments and status values come from the model's roles.
 */
#include "ui/history/PromptHistoryItemDelegate.h"

#include "ui/history/PromptHistoryTableModel.h"
#include "ui/history/PromptHistoryTableView.h"
#include "ui/history/PromptStatusStyle.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/StatusPill.h"
#include "ui/design/TextFit.h"
#include "ui/design/TypeScale.h"

#include <QPainter>

namespace vantrel {

namespace {
using Model = PromptHistoryTableModel;
// The horizontal gap between text and the cell edges; the first column's left edge uses the
// table's leadingInset instead.
constexpr int rowSidePadding = 12;
// The trash icon's pixel size, also used to centre the icon on its button.
constexpr int removeIconSize = 16;
}

PromptHistoryItemDelegate::PromptHistoryItemDelegate(PromptHistoryTableView *table)
    : QStyledItemDelegate(table)
    , m_table(table)
{
}

// Static, so other code can measure with the font the cells are drawn in. Columns not listed, such
// as Model and Status, fall to caption.
QFont PromptHistoryItemDelegate::columnFont(int column)
{
    switch (column) {
    case Model::ShortcutColumn: return TypeScale::weighted(TypeScale::callout(), QFont::Medium);
    case Model::InputColumn:
    case Model::OutputColumn: return TypeScale::callout();
    case Model::CreatedColumn: return TypeScale::caption();
    case Model::CreditsColumn: return TypeScale::monoCaption();
    default: return TypeScale::caption();
    }
}

QSize PromptHistoryItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Every row takes the table's fixed rowHeight, whatever the font asks for.
    size.setHeight(PromptHistoryTableView::rowHeight);
    return size;
}

void PromptHistoryItemDelegate::paintBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                                const QModelIndex &index) const
{
    const QPalette &pal = option.palette;
    const int row = index.row();
    QColor fill = Palette::bg(pal);
    // Priority is selected, then hovered, then the stripe on rows 0, 2, 4 and so on. A selected
    // row under the pointer therefore keeps its selection tint. The tints are blended over bg.
    if (option.state & QStyle::State_Selected)
        fill = Palette::over(Palette::withOpacity(Palette::accent(pal), 0.16), Palette::bg(pal));
    else if (m_table && m_table->hoveredRow() == row)
        fill = Palette::surface(pal);
    else if (row % 2 == 0)
        fill = Palette::over(Palette::withOpacity(Palette::surface(pal), 0.5), Palette::bg(pal));
    painter->fillRect(option.rect, fill);
    // A 1 px separator goes on each cell's bottom pixel row.
    painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1), Palette::separator(pal));
    // The row the keyboard is on, while the table holds the focus: an accent frame round it.
    if (m_table && m_table->hasFocus() && m_table->currentIndex().row() == row) {
        const QColor ring = Palette::accent(pal);
        const QRect r = option.rect;
        // The top and bottom edges go on every cell of the row, but the left and right sides only
        // on the first and last columns. Together the cells make one frame 2 px thick.
        painter->fillRect(QRect(r.left(), r.top(), r.width(), 2), ring);
        painter->fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 2), ring);
        if (index.column() == 0)
            painter->fillRect(QRect(r.left(), r.top(), 2, r.height()), ring);
        if (index.column() == index.model()->columnCount() - 1)
            painter->fillRect(QRect(r.right() - 1, r.top(), 2, r.height()), ring);
    }
}

void PromptHistoryItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintBackground(painter, option, index);
    // The background is painted before this check, so the Load More row still gets its hover and
    // stripe colours.
    if (index.data(Model::LoadMoreRole).toBool()) {
        painter->restore();
        return;   // the row's own widget draws the button
    }
    const QPalette &pal = option.palette;
    const int column = index.column();
    const QRect cell = option.rect;
    if (column == Model::StatusColumn) {
        // The label comes from DisplayRole and the kind from StatusRole cast back to PromptStatus.
        // The wording can change without changing the pill's colour.
        paintStatus(painter, cell, index.data().toString(), PromptStatus(index.data(Model::StatusRole).toInt()), pal);
    } else if (column == Model::ActionsColumn) {
        paintRemoveButton(painter, cell, index.row(), pal);
    } else {
        const bool primary = column == Model::ShortcutColumn || column == Model::InputColumn || column == Model::OutputColumn;
        const QFont font = columnFont(column);
        painter->setFont(font);
        painter->setPen(primary ? Palette::textPrimary(pal) : Palette::textSecondary(pal));
        // The first column lines up with the window's content margin above the table.
        const int left = column == 0 ? PromptHistoryTableView::leadingInset : rowSidePadding;
        // The -1 at the bottom keeps the text off the separator line.
        const QRect box = cell.adjusted(left, 0, -rowSidePadding, -1);
        // The model's alignment is used when it gives one; otherwise the text is left-aligned and
        // vertically centred.
        const int alignment = index.data(Qt::TextAlignmentRole).isValid() ? index.data(Qt::TextAlignmentRole).toInt()
                                                                           : int(Qt::AlignLeft | Qt::AlignVCenter);
        painter->drawText(box, alignment, TextFit::fitted(font, index.data().toString(), box.width()));
    }
    painter->restore();
}

void PromptHistoryItemDelegate::paintStatus(QPainter *painter, const QRect &cell, const QString &text,
                                            PromptStatus status, const QPalette &pal) const
{
    const StatusPill::Kind kind = PromptStatusStyle::pillKind(status);
    QFont font = TypeScale::weighted(TypeScale::caption(), QFont::Medium);
    painter->setFont(font);
    // The pill is as wide as the text plus padding on both sides, capped at the cell width less 8.
    // Once centred, that leaves at least 4 px clear on each side.
    const int width = std::min(cell.width() - 8, TextFit::width(font, text) + 2 * StatusPill::horizontalPadding);
    QRectF pill(0, 0, width, StatusPill::pillHeight);
    // The pill is centred in the cell both ways, whatever the alignment role says.
    pill.moveCenter(QRectF(cell).center());
    painter->fillPath(RoundedShape::path(pill, StatusPill::cornerRadius), StatusPill::backgroundColor(kind, pal));
    painter->setPen(StatusPill::textColor(kind, pal));
    const QRectF textBox = pill.adjusted(StatusPill::horizontalPadding, 0, -StatusPill::horizontalPadding, 0);
    // The label is fitted to the pill less its padding, so a capped pill shortens the text instead
    // of letting it spill out.
    painter->drawText(textBox, Qt::AlignCenter, TextFit::fitted(font, text, textBox.width()));
}

void PromptHistoryItemDelegate::paintRemoveButton(QPainter *painter, const QRect &, int row, const QPalette &pal) const
{
    if (!m_table)
        return;
    // The cell rectangle goes unused: the button's rectangle comes from the table, which also
    // answers whether the pointer is on it.
    const QRect button = m_table->removeButtonRect(row);
    const bool hovered = m_table->isRemoveHovered(row);
    if (hovered)
        painter->fillPath(RoundedShape::path(button, 8), Palette::withOpacity(Palette::danger(pal), 0.14));
    // The icon takes the full danger colour when the button or its row is hovered, and 55% opacity
    // otherwise.
    const QColor color = hovered || m_table->hoveredRow() == row ? Palette::danger(pal)
                                                                 : Palette::withOpacity(Palette::danger(pal), 0.55);
    const QPixmap icon = IconRegistry::pixmap("trash"_sym, removeIconSize, color, painter->device()->devicePixelRatioF());
    // The icon's top-left is half its size up and left of the button's centre, plus 1 px in each
    // direction.
    painter->drawPixmap(button.center() - QPoint(removeIconSize / 2, removeIconSize / 2) + QPoint(1, 1), icon);
}

} // namespace vantrel
