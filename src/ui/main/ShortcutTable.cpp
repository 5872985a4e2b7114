#include "ui/main/ShortcutTable.h"

#include "ui/design/ResponsiveLayout.h"
#include "ui/main/ShortcutRowDelegate.h"
#include "ui/main/ShortcutTableHeader.h"
#include "ui/main/ShortcutTableModel.h"

#include "ui/main/ShortcutListView.h"

#include <QItemSelectionModel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vantrel {

ShortcutTable::ShortcutTable(QWidget *parent)
    : SurfaceCard(parent)
    , m_model(new ShortcutTableModel(this))
    , m_header(new ShortcutTableHeader(this))
    , m_view(new ShortcutListView(this))
{
    contentLayout()->setContentsMargins(8, 4, 8, 8);
    contentLayout()->setSpacing(0);
    contentLayout()->addWidget(m_header);

    m_view->setModel(m_model);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every row has the same height: the view need not ask for each one.
    m_view->setUniformItemSizes(true);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setAutoFillBackground(false);
    m_view->setContentsMargins(0, 0, 0, 0);
    m_view->setSpacing(0);
    m_delegate = new ShortcutRowDelegate(m_view);
    m_view->setItemDelegate(m_delegate);
    contentLayout()->addSpacing(8);
    contentLayout()->addWidget(m_view, 1);

    auto request = [this](int row, ShortcutRowDelegate::Button button) {
        if (row < 0 || row >= m_model->rowCount())
            return;
        const Shortcut shortcut = m_model->shortcutAt(row);
        switch (button) {
        case ShortcutRowDelegate::Button::Logs:
            Q_EMIT logsRequested(shortcut);
            break;
        case ShortcutRowDelegate::Button::Edit:
            Q_EMIT editRequested(shortcut);
            break;
        case ShortcutRowDelegate::Button::Delete:
            Q_EMIT deleteRequested(shortcut);
            break;
        }
    };
    connect(m_delegate, &ShortcutRowDelegate::buttonClicked, this, request);
    connect(m_view, &ShortcutListView::actionRequested, this, request);
    // In a window too low for the page the list lies in it whole: the page follows the row the
    // arrows reach.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (!current.isValid() || !m_view->hasFocus())
            return;
        for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
            if (auto *page = qobject_cast<QScrollArea *>(w)) {
                if (!page->widget() || !page->widget()->isAncestorOf(m_view))
                    break;
                const QRect row = m_view->visualRect(current);
                const QPoint centre = m_view->viewport()->mapTo(page->widget(), row.center());
                page->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + 8);
                break;
            }
        }
    });
    showFocusability();

    ResponsiveLayout *responsive = responsiveLayout(this);
    auto applyCompact = [this](bool compact) {
        m_header->setCompact(compact);
        m_delegate->setCompact(compact);
    };
    connect(responsive, &ResponsiveLayout::compactChanged, this, applyCompact);
    applyCompact(responsive->isCompact());
}

void ShortcutTable::setShortcuts(const QList<Shortcut> &shortcuts)
{
    // A refresh replaces the list: the row the keyboard is on stays chosen, by its shortcut, or
    // the one now at its place when it went away.
    const QModelIndex current = m_view->currentIndex();
    const QString currentId = current.isValid() ? current.data(ShortcutTableModel::IdRole).toString() : QString();
    const int currentRow = current.isValid() ? current.row() : -1;
    m_model->setShortcuts(shortcuts);
    showFocusability();
    if (currentRow < 0 || m_model->rowCount() == 0)
        return;
    int row = std::min(currentRow, m_model->rowCount() - 1);
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->shortcutAt(r).id == currentId)
            row = r;
    m_view->selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

void ShortcutTable::showFocusability()
{
    // An empty list is no stop for Tab: it would hold the focus with nothing to show it on.
    m_view->setFocusPolicy(m_model->rowCount() > 0 ? Qt::StrongFocus : Qt::NoFocus);
}

} // namespace vantrel
