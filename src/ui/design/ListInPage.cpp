/*
 * Keeps a list on a scrolling page from scrolling twice. update measures how tall the page would
 * be with the list's box at its minimum. If that is taller than the scroll area's viewport, it
 * grows the box to the full height of the list's rows, turns off the list's own scroll bar and
 * leaves the scrolling to the page. Event filters and the model's row signals call update again,
 * and showCurrent then scrolls the page to the current row.
 */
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
    // Resize, show and hide of the box and of the list come back through eventFilter to update.
    box->installEventFilter(this);
    list->installEventFilter(this);
    followModel();
}

QScrollArea *ListInPage::page() const
{
    return qobject_cast<QScrollArea *>(m_page.data());
}

QAbstractItemView *ListInPage::list() const
{
    return qobject_cast<QAbstractItemView *>(m_list.data());
}

bool ListInPage::findPage()
{
    // Once found, the page is never searched for again: if the box has left its content, this
    // answers false and update does nothing.
    if (m_page) {
        const QScrollArea *known = page();
        return known && known->widget() && known->widget()->isAncestorOf(m_box);
    }
    // The nearest enclosing scroll area whose content holds the box; its viewport and content are
    // watched too, so window resizes reach update.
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
    QAbstractItemModel *model = list()->model();
    if (!model)
        return;
    // UniqueConnection lets update call this each time, catching a model set after construction,
    // without doubling any connection.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, &ListInPage::update, Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::modelReset, this, &ListInPage::update, Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::layoutChanged, this, &ListInPage::update, Qt::UniqueConnection);
    if (QItemSelectionModel *selection = list()->selectionModel())
        connect(selection, &QItemSelectionModel::currentChanged, this, &ListInPage::showCurrent, Qt::UniqueConnection);
}

void ListInPage::showCurrent(const QModelIndex &current)
{
    // In the scrolling page the list cannot bring a row into view itself: the page does.
    if (!m_inPage || !current.isValid() || !page() || !page()->widget())
        return;
    const QRect row = list()->visualRect(current);
    const QPoint middle = list()->viewport()->mapTo(page()->widget(), row.center());
    // A margin of half a row above and below the row's centre brings the whole row into view.
    page()->ensureVisible(middle.x(), middle.y(), 0, row.height() / 2);
}

int ListInPage::contentHeight() const
{
    const QAbstractItemModel *model = list()->model();
    const int rows = model ? model->rowCount(list()->rootIndex()) : 0;
    if (rows == 0)
        return 0;
    const QRect first = list()->visualRect(model->index(0, 0, list()->rootIndex()));
    const QRect last = list()->visualRect(model->index(rows - 1, 0, list()->rootIndex()));
    // Measured from the first row's top to the last row's bottom, so the list's scroll offset
    // cancels out: 30 rows of 24 px give 719 - 0 + 1 = 720.
    return last.bottom() - first.top() + 1;
}

void ListInPage::update()
{
    // m_updating stops update from being re-entered through resize events that its own
    // setMinimumHeight may send.
    if (!m_box || !list() || m_updating || !findPage())
        return;
    m_updating = true;
    followModel();
    const QWidget *content = page()->widget();
    const int room = page()->viewport()->height();
    // The page's height with the box at its minimum, from the geometry laid out now: the rest of
    // the page is what it is, whatever the box holds.
    const int pageAtMinimum = content->height() - m_box->height() + m_minimumHeight;
    // For example, content 900 high holding a 400 box with a 200 minimum gives 700; in a 600
    // viewport the list goes in the page.
    const bool inPage = !list()->isHidden() && pageAtMinimum > room;
    int height = m_minimumHeight;
    if (inPage) {
        // The box around the list, and every row.
        const int chrome = m_box->height() - list()->viewport()->height();
        height = std::max(height, chrome + contentHeight());
    }
    m_inPage = inPage;
    list()->setVerticalScrollBarPolicy(inPage ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (inPage)
        list()->verticalScrollBar()->setValue(0);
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
