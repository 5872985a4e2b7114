/*
 * Wraps the table model in an identity proxy that rewords two kinds of cells and keeps column
 * widths in QSettings. attach() points a table at the proxy, turns off its automatic column
 * widths, restores the kept widths and then listens to its header's resizes. Each new width is
 * written under the column's id. A flag set while restoring stops those resizes from being written
 * back.
 */
#include "ui/history/PremiumPromptHistoryTableCoordinator.h"

#include "ui/history/PromptHistoryTableModel.h"
#include "ui/history/PromptHistoryTableView.h"

#include <QHeaderView>
#include <QSettings>

namespace vantrel {

namespace {
using Model = PromptHistoryTableModel;

QString statusText(PromptStatus status)
{
    switch (status) {
    case PromptStatus::Success: return QStringLiteral("Success");
    case PromptStatus::Error: return QStringLiteral("Error");
    case PromptStatus::Canceled: return QStringLiteral("Canceled");
    }
    // A value outside the three listed statuses gives an empty string.
    return {};
}
}

PremiumPromptHistoryTableCoordinator::PremiumPromptHistoryTableCoordinator(PromptHistoryTableModel *model, QSettings *settings,
                                                                           QObject *parent)
    : QIdentityProxyModel(parent)
    , m_settings(settings)
{
    setSourceModel(model);
}

QString PremiumPromptHistoryTableCoordinator::widthKey(const QString &columnId)
{
    return QStringLiteral("PromptHistory.Column.") + columnId + QStringLiteral(".width");
}

QVariant PremiumPromptHistoryTableCoordinator::data(const QModelIndex &index, int role) const
{
    // Rows for which the source reports LoadMoreRole as true are passed through unchanged; only
    // the other rows get the status text and the tool tip.
    if (index.isValid() && !QIdentityProxyModel::data(index, Model::LoadMoreRole).toBool()) {
        if (role == Qt::DisplayRole && index.column() == Model::StatusColumn)
            return statusText(PromptStatus(QIdentityProxyModel::data(index, Model::StatusRole).toInt()));
        if (role == Qt::ToolTipRole && index.column() == Model::ActionsColumn)
            return QStringLiteral("Remove this record");
    }
    return QIdentityProxyModel::data(index, role);
}

void PremiumPromptHistoryTableCoordinator::attach(PromptHistoryTableView *table)
{
    // Disconnecting the previous table's header stops its resizes from being saved once the proxy
    // has moved to another table.
    if (m_table)
        disconnect(m_table->horizontalHeader(), nullptr, this, nullptr);
    m_table = table;
    // A null table leaves the proxy attached to no table.
    if (!table)
        return;
    table->setModel(this);
    table->setAutoColumnWidths(false);
    // Kept widths are applied before the resize signal is connected.
    restoreWidths();
    connect(table->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int newWidth) { columnResized(column, newWidth); });
}

void PremiumPromptHistoryTableCoordinator::restoreWidths()
{
    if (!m_settings || !m_table)
        return;
    m_restoring = true;
    QHeaderView *header = m_table->horizontalHeader();
    for (int column = 0; column < columnCount(); ++column) {
        const QString id = headerData(column, Qt::Horizontal, Model::ColumnIdRole).toString();
        bool ok = false;
        // Example: a kept width of 180 is applied if it is at least the header's minimum section
        // size and no more than 4000. A kept 9000, a width below that minimum, or a value that is
        // not a number leaves the column at its default.
        const double width = m_settings->value(widthKey(id)).toDouble(&ok);
        // A kept width that is not a sensible number leaves the column at its default.
        if (ok && width >= header->minimumSectionSize() && width <= 4000)
            header->resizeSection(column, int(width));
    }
    m_restoring = false;
}

void PremiumPromptHistoryTableCoordinator::columnResized(int column, int newWidth)
{
    if (m_restoring || !m_settings)
        return;
    const QString id = headerData(column, Qt::Horizontal, Model::ColumnIdRole).toString();
    // A column without an id has no key to save under, so its width is not kept.
    if (id.isEmpty())
        return;
    // The width is written on every resize signal, so each width passed during a drag is written.
    m_settings->setValue(widthKey(id), newWidth);
}

} // namespace vantrel
