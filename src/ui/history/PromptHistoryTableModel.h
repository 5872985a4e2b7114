#pragma once

#include "history/PromptHistoryRecord.h"
#include "history/PromptHistoryRecordList.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <optional>

namespace vantrel {

class PromptHistoryManager;

// The loaded history runs as table rows, sorted by one column, with a "Load More" row last
// while the service reports a further page. The rows show the service's list itself, never a
// copy. Each change of the list is applied as the smallest change of rows it amounts to: a page
// appended inserts just its rows where the sort puts them, at a cost that does not grow with
// what is loaded; a hidden run, or a replaced list that only lost runs (a reload of the first
// page), removes their rows; only a list that has nothing in common with the one shown (a new
// query) resets the model.
class PromptHistoryTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        ShortcutColumn,
        CreatedColumn,
        InputColumn,
        OutputColumn,
        ModelColumn,
        StatusColumn,
        CreditsColumn,
        ActionsColumn,
        ColumnCount
    };
    enum Role {
        RecordIdRole = Qt::UserRole + 1,   // QString; invalid on the Load More row
        StatusRole,                        // int(PromptStatus)
        LoadMoreRole,                      // bool: this is the Load More row
        LoadingRole,                       // bool: a page is loading (Load More row)
        ColumnIdRole,                      // header: the column's stable identifier
        SortableRole                       // header: whether pressing the title sorts
    };

    explicit PromptHistoryTableModel(QObject *parent = nullptr);

    // Follows the service's records, paging flag and loading flag from now on.
    void bind(PromptHistoryManager *history);
    // Follows this list's records from now on; until it is destroyed, or another is followed.
    void follow(const PromptHistoryRecordList *list);

    // Shows these records, as a list of the model's own (tests, the gallery): stops following
    // a service's list.
    void setRecords(const QList<PromptHistoryRecord> &records);
    void setHasMore(bool hasMore);
    void setLoading(bool loading);
    bool hasMore() const { return m_hasMore; }
    bool isLoading() const { return m_loading; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Orders the loaded rows; the Actions column does not sort.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // Rows of records, without the Load More row.
    int recordCount() const { return int(m_order.size()); }
    int loadMoreRow() const { return m_hasMore ? recordCount() : -1; }
    const PromptHistoryRecord *recordAt(int row) const;
    // The row showing the run with this id, -1 when none does.
    int rowOf(const QString &id) const;

    static QString columnId(int column);
    static QString columnTitle(int column);
    static constexpr int defaultSortColumn = CreatedColumn;
    static constexpr Qt::SortOrder defaultSortOrder = Qt::DescendingOrder;

Q_SIGNALS:
    void sortChanged(int column, Qt::SortOrder order);

private:
    const QList<PromptHistoryRecord> &records() const { return *m_shown; }
    bool lessThan(qsizetype a, qsizetype b) const;
    void rememberKeys(qsizetype from);
    void followReplacement(const QList<PromptHistoryRecord> &previous);
    void followAppend(qsizetype first, qsizetype count);
    void followRemoval(const QList<qsizetype> &places);
    void insertFrom(qsizetype first);
    void removeMissing();
    void replaceAll();
    void emitLoadMoreChanged();

    // The list followed: a service's, or m_ownRecords.
    PromptHistoryRecordList m_ownRecords;
    const PromptHistoryRecordList *m_source = &m_ownRecords;
    // The records the rows show, in the order the service holds them: the followed list, or
    // while a replacement is applied the list it replaced. The display order is m_order,
    // indices into it. Keeping the sort as a permutation of small integers keeps an insert
    // or a re-sort of many rows cheap.
    const QList<PromptHistoryRecord> *m_shown = &m_ownRecords.records();
    // Sort keys by index into the records: the creation time, and the folded text of the sorted
    // column when it is a text column (m_textKeyColumn, -1 when none is held).
    QList<qint64> m_createdKeys;
    QList<QString> m_textKeys;
    int m_textKeyColumn = -1;
    QList<qsizetype> m_order;
    bool m_hasMore = false;
    bool m_loading = false;
    int m_sortColumn = defaultSortColumn;
    Qt::SortOrder m_sortOrder = defaultSortOrder;
};

} // namespace vantrel
