#pragma once

#include "history/PromptStatus.h"

#include <QStyledItemDelegate>

namespace vantrel {

class PromptHistoryTableView;

// Paints the history table's cells: the row's background (selected, under the pointer, every
// other row), one line of text per cell in the column's font and colour, the status pill and
// the remove button. Texts come from the model, so a proxy can word them differently.
class PromptHistoryItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit PromptHistoryItemDelegate(PromptHistoryTableView *table);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static QFont columnFont(int column);

private:
    void paintBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintStatus(QPainter *painter, const QRect &cell, const QString &text, PromptStatus status,
                     const QPalette &palette) const;
    void paintRemoveButton(QPainter *painter, const QRect &cell, int row, const QPalette &palette) const;

    PromptHistoryTableView *m_table;
};

} // namespace vantrel
