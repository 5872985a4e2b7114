#pragma once

#include <QIdentityProxyModel>
#include <QPointer>

class QSettings;

namespace vantrel {

class PromptHistoryTableModel;
class PromptHistoryTableView;

// The second rendering of the history table: the same rows of the same PromptHistoryTableModel
// in a table whose columns the user sizes by hand. It words a few cells its own way ("Error"
// and "Canceled" in the status pill, "Remove this record" on the remove button) and keeps each
// column width the user sets under "PromptHistory.Column.<id>.width", giving it back to the
// next table it is attached to.
class PremiumPromptHistoryTableCoordinator : public QIdentityProxyModel
{
    Q_OBJECT
public:
    PremiumPromptHistoryTableCoordinator(PromptHistoryTableModel *model, QSettings *settings, QObject *parent = nullptr);

    // Shows the rows in the table, with resizable columns at their kept widths.
    void attach(PromptHistoryTableView *table);
    PromptHistoryTableView *table() const { return m_table; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    static QString widthKey(const QString &columnId);

private:
    void restoreWidths();
    void columnResized(int column, int newWidth);

    QPointer<QSettings> m_settings;
    QPointer<PromptHistoryTableView> m_table;
    bool m_restoring = false;
};

} // namespace vantrel
