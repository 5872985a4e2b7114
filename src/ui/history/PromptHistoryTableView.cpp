/*
 * Shows the prompt history as a table with its own header and delegate, and turns the model's last
 * "Load More" row into one spanning LoadMoreView widget. setModel wires the model's row, reset,
 * layout and data signals to updateLoadMoreRow, and takes the header's sort indicator from the
 * PromptHistoryTableModel found beneath any proxies, so the model's sort stays in charge. With
 * automatic widths, the columns are re-fitted to the viewport on each resize, so the table never
 * scrolls sideways. Mouse, keyboard and context-menu input all end in recordActivated,
 * removeRequested or loadMoreRequested, each carrying a run's id rather than a row, because rows
 * can move while a press or a menu is pending.
 */
#include "ui/history/PromptHistoryTableView.h"

#include "ui/history/LoadMoreView.h"
#include "ui/history/PromptHistoryHeaderView.h"
#include "ui/history/PromptHistoryItemDelegate.h"
#include "ui/history/PromptHistoryTableModel.h"

#include "ui/design/CompactButton.h"
#include "ui/design/CurrentItemFocus.h"
#include "ui/design/Palette.h"

#include <QAbstractProxyModel>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include <utility>

namespace vantrel {

namespace {
using Model = PromptHistoryTableModel;
// Side of the square remove button, centred in the Actions cell; hover, press and release all test
// against this same rectangle, so they agree on what counts as a hit.
constexpr int removeButtonSide = 28;
}

PromptHistoryTableView::PromptHistoryTableView(QWidget *parent)
    : QTableView(parent)
{
    // Both are parented to the view, which owns them from here on.
    setHorizontalHeader(new PromptHistoryHeaderView(this));
    setItemDelegate(new PromptHistoryItemDelegate(this));
    verticalHeader()->hide();
    // Rows of one height: the header needs no per-row bookkeeping, so 10,000 rows stay cheap.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the table (the search, filters and buttons are reached that way); the arrows
    // move between rows.
    setTabKeyNavigation(false);
    setAccessibleName(QStringLiteral("Prompt history"));
    setAccessibleDescription(QStringLiteral("Return shows a run's details, Delete hides the run, the Menu key offers both; "
                                            "Return or Space on Load More loads more runs"));
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Stays off until setModel has put the model's own sort into the header, because enabling
    // sorting makes QTableView sort at once by whatever indicator the header shows.
    setSortingEnabled(false);
    horizontalHeader()->setHighlightSections(false);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Window);

    // The Load More row has no record id, so a click on it finds an empty id and emits nothing;
    // its widget handles the press itself.
    connect(this, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == Model::ActionsColumn)
            return;
        const QString id = recordId(index.row());
        if (!id.isEmpty())
            Q_EMIT recordActivated(id);
    });
}

// The design widths add up to 1110; columnWidths treats that total as the threshold above which
// only the growing columns widen.
int PromptHistoryTableView::defaultColumnWidth(int column)
{
    switch (column) {
    case Model::ShortcutColumn: return 170;
    case Model::CreatedColumn: return 150;
    case Model::InputColumn: return 200;
    case Model::OutputColumn: return 200;
    case Model::ModelColumn: return 140;
    case Model::StatusColumn: return 100;
    case Model::CreditsColumn: return 80;
    case Model::ActionsColumn: return 70;
    }
    return 100;
}

int PromptHistoryTableView::compactColumnWidth(int column)
{
    // Column titles stay whole; the texts below them are cut with an ellipsis.
    switch (column) {
    // The Shortcut column also carries the leading inset, so its text keeps the same indent at
    // every width.
    case Model::ShortcutColumn: return leadingInset + 76;
    case Model::CreatedColumn: return 90;
    case Model::InputColumn: return 80;
    case Model::OutputColumn: return 80;
    case Model::ModelColumn: return 68;
    case Model::StatusColumn: return 76;
    case Model::CreditsColumn: return 72;
    case Model::ActionsColumn: return 70;
    }
    return 60;
}

bool PromptHistoryTableView::columnGrows(int column)
{
    // Only these three take the spare width when the viewport is wider than the design total.
    return column == Model::ShortcutColumn || column == Model::InputColumn || column == Model::OutputColumn;
}

QList<int> PromptHistoryTableView::columnWidths(int available, int columns)
{
    // A negative width is clamped to 0, so every tier computes from a non-negative amount and, at
    // 0, all columns come out 0.
    available = std::max(available, 0);
    QList<int> widths(columns);
    // Every column starts at `base` and the columns `takes` chooses share `spare` in proportion
    // to `weight`; what rounding leaves over goes to the Output column, which holds the most text.
    auto share = [&](auto base, auto takes, auto weight, int spare) {
        qint64 total = 0;
        for (int column = 0; column < columns; ++column)
            total += takes(column) ? weight(column) : 0;
        int used = 0;
        for (int column = 0; column < columns; ++column) {
            widths[column] = base(column);
            if (takes(column) && total > 0)
                widths[column] += int(spare * qint64(weight(column)) / total);
            used += widths[column];
        }
        // The leftover is only added when the column list is long enough to contain Output;
        // otherwise it is dropped.
        if (columns > Model::OutputColumn)
            widths[Model::OutputColumn] += std::max(0, available - used);
    };
    const auto grows = [](int column) { return columnGrows(column); };
    const auto stays = [](int column) { return !columnGrows(column); };
    const auto every = [](int) { return true; };
    const auto design = [](int column) { return defaultColumnWidth(column); };
    const auto compact = [](int column) { return compactColumnWidth(column); };
    const auto giving = [](int column) { return defaultColumnWidth(column) - compactColumnWidth(column); };
    const auto textsCompact = [](int column) { return columnGrows(column) ? compactColumnWidth(column) : defaultColumnWidth(column); };

    int designTotal = 0, textsCompactTotal = 0, compactTotal = 0;
    for (int column = 0; column < columns; ++column) {
        designTotal += design(column);
        textsCompactTotal += textsCompact(column);
        compactTotal += compact(column);
    }
    if (available >= designTotal)
        // The growing columns share what the others leave.
        share(design, grows, design, available - designTotal);
    else if (available >= textsCompactTotal)
        // Narrower, the texts the detail panel shows in full give way first...
        share(textsCompact, grows, giving, available - textsCompactTotal);
    else if (available >= compactTotal)
        // ...then the date, model and credits, down to what still reads.
        share(compact, stays, giving, available - compactTotal);
    else
        // Below that every column narrows alike: the table never scrolls sideways.
        share([](int) { return 0; }, every, compact, available);
    return widths;
}

void PromptHistoryTableView::setModel(QAbstractItemModel *model)
{
    // Drops the relayout connections made for the previous model, so its row signals no longer
    // touch the spans or the Load More widget.
    if (this->model())
        disconnect(this->model(), nullptr, this, nullptr);
    QTableView::setModel(model);
    // The old span belongs to the old model; setting -1 makes the next updateLoadMoreRow compare
    // against "no span" and span the new model's row afresh.
    m_spanRow = -1;
    if (!model)
        return;
    auto relayout = [this] { updateLoadMoreRow(); };
    connect(model, &QAbstractItemModel::rowsInserted, this, relayout);
    connect(model, &QAbstractItemModel::rowsRemoved, this, relayout);
    connect(model, &QAbstractItemModel::modelReset, this, relayout);
    connect(model, &QAbstractItemModel::layoutChanged, this, relayout);
    // Only a change that covers the Load More row matters here, for example its LoadingRole
    // flipping when a page starts or finishes loading.
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
        const int row = loadMoreRow();
        if (row >= topLeft.row() && row <= bottomRight.row())
            updateLoadMoreRow();
    });

    // The model decides the order; the header shows it.
    QAbstractItemModel *source = model;
    // Proxies are unwrapped so the indicator reflects the sort the underlying table model actually
    // holds.
    while (auto *proxy = qobject_cast<QAbstractProxyModel *>(source))
        source = proxy->sourceModel();
    if (auto *table = qobject_cast<PromptHistoryTableModel *>(source))
        horizontalHeader()->setSortIndicator(table->sortColumn(), table->sortOrder());
    else
        horizontalHeader()->setSortIndicator(Model::defaultSortColumn, Model::defaultSortOrder);
    horizontalHeader()->setSortIndicatorShown(true);
    // The immediate sort this triggers uses the indicator just copied from the model, so the rows
    // keep their order; header clicks are then passed to the model's sort.
    setSortingEnabled(true);
    // Re-applies the width mode so it covers the new model's columns.
    setAutoColumnWidths(m_autoWidths);
    updateLoadMoreRow();
}

void PromptHistoryTableView::setAutoColumnWidths(bool on)
{
    m_autoWidths = on;
    QHeaderView *header = horizontalHeader();
    header->setStretchLastSection(false);
    // A minimum of 1 lets the narrowest tier shrink columns below 40 px; in manual mode 40 px
    // keeps every column grabbable.
    header->setMinimumSectionSize(on ? 1 : 40);
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    for (int column = 0; column < header->count(); ++column)
        header->setSectionResizeMode(column, on ? QHeaderView::Fixed : QHeaderView::Interactive);
    if (on)
        layoutColumns();
    else
        for (int column = 0; column < header->count(); ++column)
            header->resizeSection(column, defaultColumnWidth(column));
}

void PromptHistoryTableView::layoutColumns()
{
    if (!m_autoWidths || !model())
        return;
    QHeaderView *header = horizontalHeader();
    // Uses the viewport's width, so a vertical scroll bar's width is left out and the columns fill
    // exactly the visible area.
    const QList<int> widths = columnWidths(viewport()->width(), header->count());
    for (int column = 0; column < widths.size(); ++column)
        header->resizeSection(column, widths[column]);
}

void PromptHistoryTableView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // Runs after the base handler so the viewport already has its new size.
    layoutColumns();
}

QString PromptHistoryTableView::recordId(int row) const
{
    if (!model() || row < 0)
        return {};
    // Column 0 is asked for the id; an invalid RecordIdRole (the Load More row) converts to an
    // empty string, which every caller reads as "no run".
    return model()->index(row, 0).data(Model::RecordIdRole).toString();
}

int PromptHistoryTableView::loadMoreRow() const
{
    if (!model())
        return -1;
    // Only the last row is checked, since the model places Load More after all records.
    const int last = model()->rowCount() - 1;
    if (last >= 0 && model()->index(last, 0).data(Model::LoadMoreRole).toBool())
        return last;
    return -1;
}

LoadMoreView *PromptHistoryTableView::loadMoreView() const
{
    const int row = loadMoreRow();
    return row < 0 ? nullptr : qobject_cast<LoadMoreView *>(indexWidget(model()->index(row, 0)));
}

// Called after every insert, removal, reset and layout change, because the Load More row's index
// changes whenever rows arrive or leave.
void PromptHistoryTableView::updateLoadMoreRow()
{
    const int row = loadMoreRow();
    // Spans are cleared and set again only when the Load More row has moved, so ordinary data
    // changes leave them alone.
    if (row != m_spanRow) {
        clearSpans();
        if (row >= 0)
            setSpan(row, 0, 1, model()->columnCount());
        m_spanRow = row;
    }
    if (row < 0)
        return;
    const QModelIndex index = model()->index(row, 0);
    auto *view = qobject_cast<LoadMoreView *>(indexWidget(index));
    // One widget per row index is reused; a new one is made only when the row has none, and
    // setIndexWidget hands ownership to the view.
    if (!view) {
        view = new LoadMoreView();
        // The row is reached with the arrows like any other and pressed with Return or Space:
        // its button is no Tab stop of its own inside the table.
        view->button()->setFocusPolicy(Qt::NoFocus);
        connect(view, &LoadMoreView::loadMoreClicked, this, &PromptHistoryTableView::requestLoadMore);
        setIndexWidget(index, view);
    }
    // Refreshed on every call, so the widget follows the model's loading flag.
    view->setLoading(index.data(Model::LoadingRole).toBool());
}

QRect PromptHistoryTableView::removeButtonRect(int row) const
{
    // Returned in viewport coordinates, the same space as the mouse event positions it is compared
    // with.
    const QRect cell = visualRect(model()->index(row, Model::ActionsColumn));
    QRect button(0, 0, removeButtonSide, removeButtonSide);
    button.moveCenter(cell.center());
    return button;
}

void PromptHistoryTableView::updateHover(const QPoint &pos)
{
    const QModelIndex index = indexAt(pos);
    // The Load More row and empty space count as no hovered row.
    const int row = index.isValid() && index.row() != loadMoreRow() ? index.row() : -1;
    const bool overRemove = row >= 0 && index.column() == Model::ActionsColumn && removeButtonRect(row).contains(pos);
    // Repaints only when the hovered row or the remove-button state actually changes, which keeps
    // mouse moves cheap.
    if (row == m_hoveredRow && overRemove == m_removeHovered)
        return;
    m_hoveredRow = row;
    m_removeHovered = overRemove;
    viewport()->update();
    setCursor(overRemove ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PromptHistoryTableView::mouseMoveEvent(QMouseEvent *event)
{
    updateHover(event->position().toPoint());
    QTableView::mouseMoveEvent(event);
}

void PromptHistoryTableView::leaveEvent(QEvent *event)
{
    // Leaving the view clears any hover, so no row stays highlighted.
    m_hoveredRow = -1;
    m_removeHovered = false;
    viewport()->update();
    QTableView::leaveEvent(event);
}

void PromptHistoryTableView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // The remove button is a button: pressing it neither selects the row nor opens it.
    if (event->button() == Qt::LeftButton && index.isValid() && index.column() == Model::ActionsColumn
        && removeButtonRect(index.row()).contains(pos) && !recordId(index.row()).isEmpty()) {
        // The run is remembered by id, not by row, for comparison at release.
        m_pressedRemoveId = recordId(index.row());
        event->accept();
        return;
    }
    m_pressedRemoveId.clear();
    QTableView::mousePressEvent(event);
}

void PromptHistoryTableView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressedRemoveId.isEmpty()) {
        const QPoint pos = event->position().toPoint();
        const QModelIndex index = indexAt(pos);
        // The run under the button when it is released, by id: rows may have moved meanwhile.
        const QString id = index.isValid() && removeButtonRect(index.row()).contains(pos) ? recordId(index.row()) : QString();
        const QString pressed = std::exchange(m_pressedRemoveId, QString());
        // Releasing away from the button, or over a different run's button, cancels the remove
        // without emitting.
        if (id == pressed)
            Q_EMIT removeRequested(id);
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void PromptHistoryTableView::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // Arriving by the keyboard, the row the arrows start from is chosen and framed at once, and
    // it is what a screen reader reads.
    if (event->reason() != Qt::MouseFocusReason && model() && model()->rowCount() > 0) {
        const QModelIndex current = currentIndex().isValid() ? currentIndex() : model()->index(0, 0);
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        CurrentItemFocus::reportAfterFocusIn(this);
    }
    // Repaints so the rows redraw in their new focus state.
    viewport()->update();
}

void PromptHistoryTableView::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void PromptHistoryTableView::requestLoadMore()
{
    // One page at a time: the row shows "Loading..." until it is in.
    const int row = loadMoreRow();
    // A press while LoadingRole is set is ignored, so at most one page request is pending at a
    // time.
    if (row >= 0 && !model()->index(row, 0).data(Model::LoadingRole).toBool())
        Q_EMIT loadMoreRequested();
}

QString PromptHistoryTableView::actionName(RowAction action)
{
    switch (action) {
    case RowAction::ShowDetails: return QStringLiteral("Show Details");
    case RowAction::Hide: return QStringLiteral("Hide this run");
    }
    return {};
}

void PromptHistoryTableView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // The keypad modifier is masked out so keypad Enter counts as Enter with no modifiers.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int row = current.isValid() ? current.row() : -1;
    const QString id = recordId(row);
    const bool onLoadMore = row >= 0 && row == loadMoreRow();
    const int key = event->key();
    // Space acts only on Load More; on a run's row it falls through to QTableView's own handling.
    if (mods == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter || (key == Qt::Key_Space && onLoadMore))) {
        if (onLoadMore)
            requestLoadMore();
        else if (!id.isEmpty())
            Q_EMIT recordActivated(id);
        event->accept();
        return;
    }
    // As the row's own button does: hidden at once, without a question.
    if (key == Qt::Key_Delete && mods == Qt::NoModifier) {
        if (!id.isEmpty())
            Q_EMIT removeRequested(id);
        event->accept();
        return;
    }
    // Opens the row menu at the centre of the current cell; nothing opens on the Load More row or
    // when no row is current.
    if (key == Qt::Key_F10 && mods == Qt::ShiftModifier) {
        if (!id.isEmpty()) {
            QMenu *menu = menuForRow(row);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(viewport()->mapToGlobal(visualRect(current).center()));
        }
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void PromptHistoryTableView::contextMenuEvent(QContextMenuEvent *event)
{
    QModelIndex index;
    QPoint at = event->globalPos();
    // For a mouse request, the run under the pointer becomes current first, so the menu's row is
    // the selected one.
    if (event->reason() == QContextMenuEvent::Mouse) {
        index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
        if (index.isValid() && !recordId(index.row()).isEmpty())
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        index = currentIndex();
        // A keyboard request uses the current cell and opens the menu at its centre rather than at
        // the reported position.
        if (index.isValid())
            at = viewport()->mapToGlobal(visualRect(index).center());
    }
    // No menu is shown for empty space or the Load More row.
    if (!index.isValid() || recordId(index.row()).isEmpty())
        return;
    event->accept();
    QMenu *menu = menuForRow(index.row());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
}

// Callers set WA_DeleteOnClose, so each menu is freed when closed; being parented to the view, any
// menu still open goes with the view.
QMenu *PromptHistoryTableView::menuForRow(int row)
{
    auto *menu = new QMenu(this);
    menu->setAccessibleName(QStringLiteral("Run actions"));
    // By its id: a page arriving or a sort may move the run while the menu is open.
    const QString id = recordId(row);
    connect(menu->addAction(actionName(RowAction::ShowDetails)), &QAction::triggered, this, [this, id] {
        Q_EMIT recordActivated(id);
    });
    connect(menu->addAction(actionName(RowAction::Hide)), &QAction::triggered, this, [this, id] {
        Q_EMIT removeRequested(id);
    });
    return menu;
}

} // namespace vantrel
