#include "ui/main/ShortcutTable.h"

#include "ui/design/ResponsiveLayout.h"
#include "ui/main/ShortcutRowDelegate.h"
#include "ui/main/ShortcutTableHeader.h"
#include "ui/main/ShortcutTableModel.h"

#include <QListView>
#include <QVBoxLayout>

namespace vantrel {

ShortcutTable::ShortcutTable(QWidget *parent)
    : SurfaceCard(parent)
    , m_model(new ShortcutTableModel(this))
    , m_header(new ShortcutTableHeader(this))
    , m_view(new QListView(this))
{
    contentLayout()->setContentsMargins(8, 4, 8, 8);
    contentLayout()->setSpacing(0);
    contentLayout()->addWidget(m_header);

    m_view->setModel(m_model);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFocusPolicy(Qt::NoFocus);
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

    connect(m_delegate, &ShortcutRowDelegate::buttonClicked, this, [this](int row, ShortcutRowDelegate::Button button) {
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
    });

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
    m_model->setShortcuts(shortcuts);
}

} // namespace vantrel
