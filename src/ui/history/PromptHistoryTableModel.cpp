#include "ui/history/PromptHistoryTableModel.h"

#include "history/PromptHistoryManager.h"

#include <QSignalBlocker>

#include <algorithm>
#include <limits>
#include <utility>

namespace vantrel {

namespace {
// Past this many separate blocks of rows an update is no longer "one change" for the view:
// one reset is cheaper than hundreds of row signals.
constexpr qsizetype maxIncrementalBlocks = 64;

// The display rows whose records go (new index -1), as blocks from the bottom up so that taking
// each out leaves the earlier rows in their place.
QList<std::pair<int, int>> rowBlocksLeaving(const QList<qsizetype> &order, const QList<qsizetype> &newIndexOf)
{
    QList<std::pair<int, int>> blocks;
    for (qsizetype row = order.size() - 1; row >= 0; --row) {
        if (newIndexOf[order[row]] != -1)
            continue;
        if (!blocks.isEmpty() && blocks.last().first == row + 1)
            blocks.last().first = int(row);
        else
            blocks.append({int(row), int(row)});
    }
    return blocks;
}

// Cells are one line high: line breaks and tabs in a preview show as spaces.
QString oneLine(QString text)
{
    for (QChar &c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return text;
}

QString shortcutText(const PromptHistoryRecord &record)
{
    return record.shortcutName ? *record.shortcutName : record.shortcutId;
}

bool isTextColumn(int column)
{
    return column == PromptHistoryTableModel::ShortcutColumn || column == PromptHistoryTableModel::InputColumn
        || column == PromptHistoryTableModel::OutputColumn || column == PromptHistoryTableModel::ModelColumn;
}

QString sortText(const PromptHistoryRecord &record, int column)
{
    switch (column) {
    case PromptHistoryTableModel::ShortcutColumn: return shortcutText(record);
    case PromptHistoryTableModel::InputColumn: return record.inputText;
    case PromptHistoryTableModel::OutputColumn: return record.outputText;
    case PromptHistoryTableModel::ModelColumn: return record.model;
    default: return {};
    }
}

// What a text column sorts by first: the start of the text with case folded away. Comparing
// these is a plain comparison of code units, many times cheaper than a case-insensitive one,
// which keeps a re-sort of 10,000 rows well inside a frame; only texts whose starts are equal
// are compared in full.
constexpr qsizetype textKeyLength = 48;

QString textKey(const PromptHistoryRecord &record, int column)
{
    return sortText(record, column).left(textKeyLength).toCaseFolded();
}

template<typename T>
int compareValues(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
}

PromptHistoryTableModel::PromptHistoryTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    connect(&m_ownRecords, &PromptHistoryRecordList::replaced, this, &PromptHistoryTableModel::followReplacement);
    connect(&m_ownRecords, &PromptHistoryRecordList::appended, this, &PromptHistoryTableModel::followAppend);
    connect(&m_ownRecords, &PromptHistoryRecordList::removed, this, &PromptHistoryTableModel::followRemoval);
}

void PromptHistoryTableModel::bind(PromptHistoryManager *history)
{
    follow(&history->recordList());
    connect(history, &PromptHistoryManager::hasMoreChanged, this, &PromptHistoryTableModel::setHasMore);
    connect(history, &PromptHistoryManager::isLoadingChanged, this, &PromptHistoryTableModel::setLoading);
    setHasMore(history->hasMore());
    setLoading(history->isLoading());
}

void PromptHistoryTableModel::follow(const PromptHistoryRecordList *list)
{
    if (list == m_source)
        return;
    if (m_source != &m_ownRecords)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = list;
    if (list != &m_ownRecords) {
        connect(list, &PromptHistoryRecordList::replaced, this, &PromptHistoryTableModel::followReplacement);
        connect(list, &PromptHistoryRecordList::appended, this, &PromptHistoryTableModel::followAppend);
        connect(list, &PromptHistoryRecordList::removed, this, &PromptHistoryTableModel::followRemoval);
        connect(list, &QObject::destroyed, this, [this] {
            // The rows must not read the list that is gone while the views take the reset in.
            m_source = &m_ownRecords;
            m_shown = &m_ownRecords.records();
            replaceAll();
        });
    }
    replaceAll();
    if (list != &m_ownRecords) {
        // Records given earlier must not come back when the followed list goes away.
        const QSignalBlocker quiet(m_ownRecords);
        m_ownRecords.replace({});
    }
}

void PromptHistoryTableModel::setRecords(const QList<PromptHistoryRecord> &records)
{
    follow(&m_ownRecords);
    m_ownRecords.replace(records);
}

QString PromptHistoryTableModel::columnId(int column)
{
    switch (column) {
    case ShortcutColumn: return QStringLiteral("shortcut");
    case CreatedColumn: return QStringLiteral("createdAt");
    case InputColumn: return QStringLiteral("inputPreview");
    case OutputColumn: return QStringLiteral("outputPreview");
    case ModelColumn: return QStringLiteral("model");
    case StatusColumn: return QStringLiteral("status");
    case CreditsColumn: return QStringLiteral("credits");
    case ActionsColumn: return QStringLiteral("remove");
    }
    return {};
}

QString PromptHistoryTableModel::columnTitle(int column)
{
    switch (column) {
    case ShortcutColumn: return QStringLiteral("Shortcut");
    case CreatedColumn: return QStringLiteral("Created");
    case InputColumn: return QStringLiteral("Input");
    case OutputColumn: return QStringLiteral("Output");
    case ModelColumn: return QStringLiteral("Model");
    case StatusColumn: return QStringLiteral("Status");
    case CreditsColumn: return QStringLiteral("Credits");
    case ActionsColumn: return QStringLiteral("Actions");
    }
    return {};
}

int PromptHistoryTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return recordCount() + (m_hasMore ? 1 : 0);
}

int PromptHistoryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

const PromptHistoryRecord *PromptHistoryTableModel::recordAt(int row) const
{
    if (row < 0 || row >= recordCount())
        return nullptr;
    const qsizetype source = m_order[row];
    // None for a row whose run is gone and whose removal is being told, or while a followed
    // list that went away is being let go.
    return source >= 0 && source < records().size() ? &records()[source] : nullptr;
}

int PromptHistoryTableModel::rowOf(const QString &id) const
{
    for (qsizetype row = 0; row < m_order.size(); ++row)
        if (const PromptHistoryRecord *record = recordAt(int(row)); record && record->id == id)
            return int(row);
    return -1;
}

QVariant PromptHistoryTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (index.row() == loadMoreRow()) {
        switch (role) {
        case LoadMoreRole: return true;
        case LoadingRole: return m_loading;
        case Qt::DisplayRole:
            return index.column() == 0 ? (m_loading ? QStringLiteral("Loading...") : QStringLiteral("Load More")) : QVariant();
        default: return {};
        }
    }
    const PromptHistoryRecord *shown = recordAt(index.row());
    if (!shown)
        return {};
    const PromptHistoryRecord &record = *shown;
    switch (role) {
    case RecordIdRole: return record.id;
    case StatusRole: return int(record.status);
    case LoadMoreRole: return false;
    case LoadingRole: return false;
    case Qt::TextAlignmentRole:
        if (index.column() == CreditsColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (index.column() == StatusColumn || index.column() == ActionsColumn)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        return index.column() == ActionsColumn ? QVariant(QStringLiteral("Hide this run")) : QVariant();
    case Qt::AccessibleTextRole:
        // The painted delete button has no text of its own: screen readers read its tooltip.
        return index.column() == ActionsColumn ? QVariant(QStringLiteral("Hide this run")) : QVariant();
    case Qt::DisplayRole:
        switch (index.column()) {
        case ShortcutColumn: return shortcutText(record);
        case CreatedColumn: return record.formattedCreatedAt();
        case InputColumn: return oneLine(record.inputPreview());
        case OutputColumn: return oneLine(record.outputPreview());
        case ModelColumn: return record.model;
        case StatusColumn: return PromptStatuses::displayName(record.status);
        case CreditsColumn: return record.formattedCredits();
        default: return {};
        }
    default: return {};
    }
}

QVariant PromptHistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole: return columnTitle(section);
    case ColumnIdRole: return columnId(section);
    case SortableRole: return section != ActionsColumn;
    // A column pressed for the first time sorts ascending; pressing it again flips it.
    case Qt::InitialSortOrderRole: return int(Qt::AscendingOrder);
    case Qt::TextAlignmentRole:
        if (section == CreditsColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (section == StatusColumn || section == ActionsColumn)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

Qt::ItemFlags PromptHistoryTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.row() == loadMoreRow())
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool PromptHistoryTableModel::lessThan(qsizetype a, qsizetype b) const
{
    const PromptHistoryRecord &ra = records()[a];
    const PromptHistoryRecord &rb = records()[b];
    int c = 0;
    switch (m_sortColumn) {
    case ShortcutColumn:
    case InputColumn:
    case OutputColumn:
    case ModelColumn:
        c = QString::compare(m_textKeys[a], m_textKeys[b]);
        if (c == 0 && m_textKeys[a].size() >= textKeyLength) {
            // Runs of one shortcut often carry the very same text: equal is cheap to tell.
            const QString ta = sortText(ra, m_sortColumn);
            const QString tb = sortText(rb, m_sortColumn);
            if (ta != tb)
                c = QString::compare(ta, tb, Qt::CaseInsensitive);
        }
        break;
    case CreatedColumn: c = compareValues(m_createdKeys[a], m_createdKeys[b]); break;
    case StatusColumn: c = compareValues(int(ra.status), int(rb.status)); break;
    // A run without a figure sorts before every figure.
    case CreditsColumn: c = compareValues(ra.creditsCharged, rb.creditsCharged); break;
    default: break;
    }
    if (c != 0)
        return m_sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
    // Equal keys keep the service's order in either direction.
    return a < b;
}

void PromptHistoryTableModel::rememberKeys(qsizetype from)
{
    const QList<PromptHistoryRecord> &records = this->records();
    m_createdKeys.resize(records.size());
    for (qsizetype i = from; i < records.size(); ++i)
        m_createdKeys[i] = records[i].createdAt.isValid() ? records[i].createdAt.toMSecsSinceEpoch()
                                                          : std::numeric_limits<qint64>::min();
    // Text keys are kept for the sorted column only, and made anew when it changes.
    if (!isTextColumn(m_sortColumn)) {
        m_textKeys.clear();
        m_textKeyColumn = -1;
        return;
    }
    if (m_textKeyColumn != m_sortColumn) {
        m_textKeyColumn = m_sortColumn;
        from = 0;
    }
    m_textKeys.resize(records.size());
    for (qsizetype i = from; i < records.size(); ++i)
        m_textKeys[i] = textKey(records[i], m_sortColumn);
}

void PromptHistoryTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount || column == ActionsColumn)
        return;
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    m_sortColumn = column;
    m_sortOrder = order;

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    rememberKeys(records().size());   // the new column's text keys, when it has any
    QList<qsizetype> oldOrder = m_order;
    std::sort(m_order.begin(), m_order.end(), [this](qsizetype a, qsizetype b) { return lessThan(a, b); });
    if (!before.isEmpty()) {
        QList<int> newRowOfSource(records().size());
        for (qsizetype row = 0; row < m_order.size(); ++row)
            newRowOfSource[m_order[row]] = int(row);
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex &index : before) {
            // The Load More row stays last.
            const int row = index.row() < oldOrder.size() ? newRowOfSource[oldOrder[index.row()]] : index.row();
            after.append(this->index(row, index.column()));
        }
        changePersistentIndexList(before, after);
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    Q_EMIT sortChanged(m_sortColumn, m_sortOrder);
}

void PromptHistoryTableModel::followReplacement(const QList<PromptHistoryRecord> &previous)
{
    // Until their rows have been moved the rows read the list that was replaced, which is what
    // m_order and the sort keys still index.
    m_shown = &previous;
    const QList<PromptHistoryRecord> &now = m_source->records();
    const qsizetype had = previous.size();
    const auto isPrefix = [&previous, &now] { return std::equal(previous.cbegin(), previous.cend(), now.cbegin()); };
    if (now.size() > had && had > 0 && isPrefix()) {
        m_shown = &now;
        insertFrom(had);
    } else if (now.size() < had && !now.isEmpty()) {
        removeMissing();
    } else if (now.size() == had && isPrefix()) {
        m_shown = &now;   // nothing to show differently
    } else {
        replaceAll();
    }
}

void PromptHistoryTableModel::followAppend(qsizetype first, qsizetype count)
{
    // The records before `first` did not move: the rows, their order and their keys stand.
    if (count <= 0)
        return;
    if (first != m_createdKeys.size())
        replaceAll();   // not the list these rows were made from
    else
        insertFrom(first);
}

void PromptHistoryTableModel::followRemoval(const QList<qsizetype> &places)
{
    // The list has closed up already: every row is moved to its run's new place before the
    // views hear of the removal, and the rows that go show nothing meanwhile.
    const qsizetype had = m_createdKeys.size();
    if (places.isEmpty())
        return;
    if (places.last() >= had) {
        replaceAll();   // not the list these rows were made from
        return;
    }
    QList<qsizetype> newIndexOf(had);
    qsizetype gone = 0;
    for (qsizetype i = 0; i < had; ++i) {
        if (gone < places.size() && places[gone] == i) {
            newIndexOf[i] = -1;
            ++gone;
        } else {
            newIndexOf[i] = i - gone;
        }
    }

    const QList<std::pair<int, int>> blocks = rowBlocksLeaving(m_order, newIndexOf);
    if (blocks.size() > maxIncrementalBlocks) {
        replaceAll();
        return;
    }
    for (qsizetype &source : m_order)
        source = newIndexOf[source];
    const auto dropGone = [&newIndexOf](auto &keys) {
        qsizetype kept = 0;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (newIndexOf[i] < 0)
                continue;
            if (kept != i)
                keys[kept] = std::move(keys[i]);
            ++kept;
        }
        keys.resize(kept);
    };
    dropGone(m_createdKeys);
    if (m_textKeyColumn >= 0)
        dropGone(m_textKeys);
    for (const auto &[first, last] : std::as_const(blocks)) {
        beginRemoveRows({}, first, last);
        m_order.remove(first, last - first + 1);
        endRemoveRows();
    }
}

void PromptHistoryTableModel::insertFrom(qsizetype first)
{
    rememberKeys(first);

    // The new runs in display order, each with the row of the old order it goes before;
    // runs that go before the same old row arrive as one block.
    QList<qsizetype> added;
    added.reserve(records().size() - first);
    for (qsizetype i = first; i < records().size(); ++i)
        added.append(i);
    auto less = [this](qsizetype a, qsizetype b) { return lessThan(a, b); };
    std::sort(added.begin(), added.end(), less);
    QList<qsizetype> places;
    places.reserve(added.size());
    for (qsizetype source : std::as_const(added))
        places.append(std::upper_bound(m_order.begin(), m_order.end(), source, less) - m_order.begin());

    qsizetype blocks = 1;
    for (qsizetype i = 1; i < places.size(); ++i)
        blocks += places[i] != places[i - 1];
    if (blocks > maxIncrementalBlocks) {
        replaceAll();
        return;
    }

    qsizetype inserted = 0;
    for (qsizetype i = 0; i < added.size();) {
        qsizetype end = i + 1;
        while (end < added.size() && places[end] == places[i])
            ++end;
        const int row = int(places[i] + inserted);
        beginInsertRows({}, row, int(row + (end - i) - 1));
        m_order.insert(row, end - i, 0);
        std::copy(added.begin() + i, added.begin() + end, m_order.begin() + row);
        endInsertRows();
        inserted += end - i;
        i = end;
    }
}

void PromptHistoryTableModel::removeMissing()
{
    // Only a list that is the old one with some runs taken out is a removal.
    const QList<PromptHistoryRecord> &had = records();
    const QList<PromptHistoryRecord> &now = m_source->records();
    QList<qsizetype> newIndexOf(had.size(), -1);
    qsizetype j = 0;
    for (qsizetype i = 0; i < had.size(); ++i) {
        if (j < now.size() && had[i] == now[j])
            newIndexOf[i] = j++;
    }
    if (j != now.size()) {
        replaceAll();
        return;
    }

    const QList<std::pair<int, int>> blocks = rowBlocksLeaving(m_order, newIndexOf);
    if (blocks.size() > maxIncrementalBlocks) {
        replaceAll();
        return;
    }
    for (const auto &[first, last] : std::as_const(blocks)) {
        beginRemoveRows({}, first, last);
        m_order.remove(first, last - first + 1);
        endRemoveRows();
    }
    // The rows left show the same runs; only their place in the service's list moved.
    for (qsizetype &source : m_order)
        source = newIndexOf[source];
    QList<qint64> createdKeys(now.size());
    QList<QString> textKeys(m_textKeyColumn >= 0 ? now.size() : 0);
    for (qsizetype i = 0; i < newIndexOf.size(); ++i) {
        if (newIndexOf[i] < 0)
            continue;
        createdKeys[newIndexOf[i]] = m_createdKeys[i];
        if (m_textKeyColumn >= 0)
            textKeys[newIndexOf[i]] = std::move(m_textKeys[i]);
    }
    m_createdKeys = std::move(createdKeys);
    m_textKeys = std::move(textKeys);
    m_shown = &now;
}

void PromptHistoryTableModel::replaceAll()
{
    beginResetModel();
    m_shown = &m_source->records();
    m_textKeyColumn = -1;
    rememberKeys(0);
    m_order.resize(records().size());
    for (qsizetype i = 0; i < m_order.size(); ++i)
        m_order[i] = i;
    std::sort(m_order.begin(), m_order.end(), [this](qsizetype a, qsizetype b) { return lessThan(a, b); });
    endResetModel();
}

void PromptHistoryTableModel::setHasMore(bool hasMore)
{
    if (hasMore == m_hasMore)
        return;
    const int row = recordCount();
    if (hasMore) {
        beginInsertRows({}, row, row);
        m_hasMore = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, row, row);
        m_hasMore = false;
        endRemoveRows();
    }
}

void PromptHistoryTableModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emitLoadMoreChanged();
}

void PromptHistoryTableModel::emitLoadMoreChanged()
{
    const int row = loadMoreRow();
    if (row >= 0)
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

} // namespace vantrel
