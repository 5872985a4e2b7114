#include "ui/design/ListInPage.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QItemSelectionModel>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace vantrel {

ListInPage::ListInPage(QWidget *box, QAbstractItemView *list, int minimumHeight)
    : QObject(box)
    , m_box(box)
    , m_list(list)
    , m_minimumHeight(minimumHeight)
{
    box->setMinimumHeight(minimumHeight);
    box->installEventFilter(this);
    list->installEventFilter(this);
    followModel();
}

bool ListInPage::findPage()
{
    if (m_page)
        return m_page->widget() && m_page->widget()->isAncestorOf(m_box);
    for (QWidget *around = m_box->parentWidget(); around; around = around->parentWidget()) {
        if (auto *page = qobject_cast<QScrollArea *>(around); page && page->widget() && page->widget()->isAncestorOf(m_box)) {
            m_page = page;
            page->viewport()->installEventFilter(this);
            page->widget()->installEventFilter(this);
            return true;
        }
    }
    return false;
}

void ListInPage::followModel()
{
    QAbstractItemModel *model = m_list->model();
    if (!model)
        return;
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, &ListInPage::update, Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::modelReset, this, &ListInPage::update, Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::layoutChanged, this, &ListInPage::update, Qt::UniqueConnection);
    if (QItemSelectionModel *selection = m_list->selectionModel())
        connect(selection, &QItemSelectionModel::currentChanged, this, &ListInPage::showCurrent, Qt::UniqueConnection);
}

void ListInPage::showCurrent(const QModelIndex &current)
{
    // In the scrolling page the list cannot bring a row into view itself: the page does.
    if (!m_inPage || !current.isValid() || !m_page || !m_page->widget())
        return;
    const QRect row = m_list->visualRect(current);
    const QPoint middle = m_list->viewport()->mapTo(m_page->widget(), row.center());
    m_page->ensureVisible(middle.x(), middle.y(), 0, row.height() / 2);
}

int ListInPage::contentHeight() const
{
    const QAbstractItemModel *model = m_list->model();
    const int rows = model ? model->rowCount(m_list->rootIndex()) : 0;
    if (rows == 0)
        return 0;
    const QRect first = m_list->visualRect(model->index(0, 0, m_list->rootIndex()));
    const QRect last = m_list->visualRect(model->index(rows - 1, 0, m_list->rootIndex()));
    return last.bottom() - first.top() + 1;
}

void ListInPage::update()
{
    if (!m_box || !m_list || m_updating || !findPage())
        return;
    m_updating = true;
    followModel();
    const QWidget *content = m_page->widget();
    const int room = m_page->viewport()->height();
    // The page's height with the box at its minimum, from the geometry laid out now: the rest of
    // the page is what it is, whatever the box holds.
    const int pageAtMinimum = content->height() - m_box->height() + m_minimumHeight;
    const bool inPage = !m_list->isHidden() && pageAtMinimum > room;
    int height = m_minimumHeight;
    if (inPage) {
        // The box around the list, and every row.
        const int chrome = m_box->height() - m_list->viewport()->height();
        height = std::max(height, chrome + contentHeight());
    }
    m_inPage = inPage;
    m_list->setVerticalScrollBarPolicy(inPage ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (inPage)
        m_list->verticalScrollBar()->setValue(0);
    if (m_box->minimumHeight() != height)
        m_box->setMinimumHeight(height);
    m_updating = false;
}

bool ListInPage::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        update();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vantrel
