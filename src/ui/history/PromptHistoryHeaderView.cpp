/*
 * Draws and guards the history table's horizontal header. Each section is painted by hand: the
 * title is elided to fit, and its colour and weight depend on whether the model's SortableRole
 * allows sorting and whether it is the sort-indicator section, which also gets a direction
 * chevron. A press on a column that is not sortable and has a fixed width is swallowed from press
 * to release, so QHeaderView never sorts by it. Any other indicator change aimed at such a column
 * is undone by restoring the last accepted section and order, which the header keeps in two
 * fields.
 */
#include "ui/history/PromptHistoryHeaderView.h"

#include "ui/history/PromptHistoryTableModel.h"
#include "ui/history/PromptHistoryTableView.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/TypeScale.h"

#include <QMouseEvent>
#include <QPainter>

namespace vantrel {

namespace {
// sizeHint reports this fixed height; the width still comes from QHeaderView.
constexpr int headerHeight = 40;
constexpr int sidePadding = 12;
// The chevron's pixel size. A sorted title also reserves this width plus a 4 px gap.
constexpr int headerChevronSize = 10;
}

PromptHistoryHeaderView::PromptHistoryHeaderView(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFont(TypeScale::weighted(TypeScale::caption(), QFont::Medium));
    // A press on a column without a sort key (where it is not swallowed, as while resizing
    // columns by hand) leaves the indicator where it was.
    connect(this, &QHeaderView::sortIndicatorChanged, this, [this](int section, Qt::SortOrder order) {
        // Section -1 means the indicator was cleared. It passes this check and is remembered like
        // any sortable section.
        if (section >= 0 && !isSortable(section)) {
            // The restored section was accepted before, or is -1, so the re-emitted signal takes
            // the branch below and stores it again rather than looping.
            setSortIndicator(m_lastSortSection, m_lastSortOrder);
            return;
        }
        m_lastSortSection = section;
        m_lastSortOrder = order;
    });
}

QSize PromptHistoryHeaderView::sizeHint() const
{
    return QSize(QHeaderView::sizeHint().width(), headerHeight);
}

bool PromptHistoryHeaderView::isSortable(int logicalIndex) const
{
    if (!model())
        return false;
    const QVariant sortable = model()->headerData(logicalIndex, orientation(), PromptHistoryTableModel::SortableRole);
    // A section for which the model gives no SortableRole counts as sortable; only an explicit
    // false blocks it.
    return !sortable.isValid() || sortable.toBool();
}

void PromptHistoryHeaderView::paintEvent(QPaintEvent *event)
{
    {
        // The painter is scoped so it ends before the base paintEvent opens its own painter on the
        // same viewport. It fills the area past the last section with the surface colour.
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), Palette::surface(palette()));
    }
    QHeaderView::paintEvent(event);
    QPainter p(viewport());
    // The separator is drawn after the sections, so they cannot cover this bottom pixel line.
    p.fillRect(QRect(0, viewport()->height() - 1, viewport()->width(), 1), Palette::separator(palette()));
}

void PromptHistoryHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!model())
        return;
    const QPalette pal = palette();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(rect, Palette::surface(pal));

    const bool sortable = isSortable(logicalIndex);
    const bool sorted = sortable && isSortIndicatorShown() && sortIndicatorSection() == logicalIndex;
    const QColor color = sorted ? Palette::accent(pal) : (sortable ? Palette::textSecondary(pal) : Palette::textSecondary(pal));
    QFont font = this->font();
    // Non-sortable titles and the sorted title are drawn DemiBold; the others keep the header's
    // Medium font.
    if (!sortable || sorted)
        font.setWeight(QFont::DemiBold);
    painter->setFont(font);
    painter->setPen(color);

    const QString title = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    const int alignment = model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole).toInt();
    // The first column starts at the table's leadingInset, so its title lines up with the cell
    // text below it.
    const int left = logicalIndex == 0 ? PromptHistoryTableView::leadingInset : sidePadding;
    const QRect box = rect.adjusted(left, 0, -sidePadding, 0);
    const int chevronSpace = sorted ? headerChevronSize + 4 : 0;
    const QFontMetrics metrics(font);
    // Room for the chevron is taken from the text first, so the title is elided rather than the
    // chevron cut off. For example, a 100 px box on the sorted column leaves 86 px for the text.
    const QString shown = metrics.elidedText(title, Qt::ElideRight, box.width() - chevronSpace);
    const int textWidth = metrics.horizontalAdvance(shown);
    int x = box.left();
    // The +1 is needed because QRect::right() is left + width - 1.
    if (alignment & Qt::AlignRight)
        x = box.right() - textWidth - chevronSpace + 1;
    else if (alignment & Qt::AlignHCenter)
        x = box.left() + (box.width() - textWidth - chevronSpace) / 2;
    painter->drawText(QRect(x, box.top(), textWidth, box.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (sorted) {
        const Symbol chevron = sortIndicatorOrder() == Qt::AscendingOrder ? "chevron.up"_sym : "chevron.down"_sym;
        const QPixmap icon = IconRegistry::pixmap(chevron, headerChevronSize, color, painter->device()->devicePixelRatioF());
        // The chevron sits 4 px after the text, centred vertically on the section and nudged down
        // 1 px.
        painter->drawPixmap(QPoint(x + textWidth + 4, rect.center().y() - headerChevronSize / 2 + 1), icon);
    }
    painter->restore();
}

void PromptHistoryHeaderView::mousePressEvent(QMouseEvent *event)
{
    const int section = logicalIndexAt(event->position().toPoint());
    // Only a press on a column that is both unsortable and fixed-width is swallowed. On a
    // resizable one the press reaches the base class, so dragging its edge still works, and the
    // sortIndicatorChanged guard reverts any sort the press causes.
    m_swallowRelease = section >= 0 && !isSortable(section) && sectionResizeMode(section) == QHeaderView::Fixed;
    if (m_swallowRelease) {
        event->accept();
        return;
    }
    QHeaderView::mousePressEvent(event);
}

void PromptHistoryHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    // The flag set on press eats exactly the matching release and is cleared here, so the next
    // press starts fresh.
    if (m_swallowRelease) {
        m_swallowRelease = false;
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

} // namespace vantrel
