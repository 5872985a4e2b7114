#pragma once

#include <QTableView>

class QMenu;

namespace vantrel {

class LoadMoreView;

// The history table: one row per loaded run over a PromptHistoryTableModel (directly or through
// a proxy that keeps its roles), sortable by pressing a column title, a remove button per row
// and the model's Load More row drawn as one button across the table. The keyboard has what the
// pointer has: the table is one Tab stop, the arrows move between rows, Return shows a run's
// details, Delete hides it, the Menu key (or Shift+F10, or a right click) offers both, and
// Return or Space on the Load More row loads the next page.
class PromptHistoryTableView : public QTableView
{
    Q_OBJECT
public:
    explicit PromptHistoryTableView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;

    // On (the default), the columns fill the width and never more: fixed columns keep their
    // width and the Shortcut, Input and Output columns share the rest; in a narrower table the
    // columns narrow (texts are cut with an ellipsis) rather than scroll sideways. Off, the user
    // sizes every column.
    void setAutoColumnWidths(bool on);
    bool autoColumnWidths() const { return m_autoWidths; }

    int hoveredRow() const { return m_hoveredRow; }
    // Whether the pointer is over the remove button of this row.
    bool isRemoveHovered(int row) const { return m_removeHovered && row == m_hoveredRow; }
    // Where the remove button of a row sits, in viewport coordinates.
    QRect removeButtonRect(int row) const;
    LoadMoreView *loadMoreView() const;

    // What a row offers, in the order its menu lists them.
    enum class RowAction { ShowDetails, Hide };
    static QString actionName(RowAction action);
    // The context menu of a run's row, built anew each time; the caller shows and deletes it.
    QMenu *menuForRow(int row);

    static constexpr int rowHeight = 44;
    static constexpr int leadingInset = 24;
    static int defaultColumnWidth(int column);
    // The narrowest a column gets before every column narrows alike.
    static int compactColumnWidth(int column);
    static bool columnGrows(int column);
    // The widths of the automatic layout for a table `available` pixels wide.
    static QList<int> columnWidths(int available, int columns);

Q_SIGNALS:
    // The id of the run whose row was clicked (or chosen with Return), every time.
    void recordActivated(const QString &id);
    void removeRequested(const QString &id);
    void loadMoreRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void layoutColumns();
    void updateLoadMoreRow();
    void updateHover(const QPoint &pos);
    QString recordId(int row) const;
    int loadMoreRow() const;
    void requestLoadMore();

    bool m_autoWidths = true;
    int m_hoveredRow = -1;
    bool m_removeHovered = false;
    QString m_pressedRemoveId;
    int m_spanRow = -1;
};

} // namespace vantrel
