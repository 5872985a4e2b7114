/*
 * Turns keyboard and pointer input on the shortcut list into actionRequested(row, action). The
 * constructor sets single-row selection and installs the accessibility factory. Return asks for
 * Edit. Shift+F10, the Menu key and a right click open a menu built by menuForRow, and each menu
 * item finds its row again by id when it is triggered. focusInEvent picks a current row for
 * keyboard arrivals, so that these keys always have a row to act on.
 */
#include "ui/main/ShortcutListView.h"

#include "ui/design/CurrentItemFocus.h"
#include "ui/main/ShortcutListAccessible.h"
#include "ui/main/ShortcutTableModel.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

namespace vantrel {

ShortcutListView::ShortcutListView(QWidget *parent)
    : QListView(parent)
{
    // The factory has to be in place before Qt first asks about this view. Calling it again for
    // later views is harmless.
    ShortcutListAccessible::installFactory();
    setFocusPolicy(Qt::StrongFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the list; the arrows move inside it.
    setTabKeyNavigation(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setAccessibleName(tr("Shortcuts"));
}

QList<ShortcutListView::Action> ShortcutListView::actions()
{
    return {Action::Edit, Action::Logs, Action::Delete};
}

QString ShortcutListView::actionName(Action action)
{
    switch (action) {
    case Action::Edit:
        return tr("Edit");
    case Action::Logs:
        return tr("Usage Log");
    case Action::Delete:
        return tr("Delete");
    }
    return {};
}

void ShortcutListView::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // Arriving by the keyboard, the row the arrows start from is chosen at once: the focus
    // shows on it, Return or the menu act on what is drawn as chosen, and a screen reader
    // reads that row.
    const QModelIndex current = currentIndex();
    // Mouse focus is left alone because the click sets the current row itself. An empty list
    // selects nothing. The current row is kept when it is valid; otherwise the first row is used.
    if (event->reason() != Qt::MouseFocusReason && model() && model()->rowCount() > 0) {
        const QModelIndex row = current.isValid() ? current : model()->index(0, 0);
        selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
        CurrentItemFocus::reportAfterFocusIn(this);
    }
}

void ShortcutListView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // KeypadModifier is stripped, so the keypad's Enter counts as a plain Return.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        if (current.isValid())
            Q_EMIT actionRequested(current.row(), Action::Edit);
        // Return is accepted even when there is no current row, so it never reaches QListView.
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F10 && mods == Qt::ShiftModifier) {
        // The menu opens at the centre of the current row, because a keyboard request has no
        // pointer position.
        if (current.isValid())
            openMenu(current.row(), viewport()->mapToGlobal(visualRect(current).center()));
        event->accept();
        return;
    }
    // The arrows, Home, End and other keys keep QListView's handling.
    QListView::keyPressEvent(event);
}

void ShortcutListView::contextMenuEvent(QContextMenuEvent *event)
{
    QModelIndex index;
    QPoint at = event->globalPos();
    // A right click makes the row under the pointer current first, so the menu acts on the row
    // drawn as chosen. The Menu key instead uses the current row and places the menu at its
    // centre.
    if (event->reason() == QContextMenuEvent::Mouse) {
        index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
        if (index.isValid())
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    } else {
        index = currentIndex();
        if (index.isValid())
            at = viewport()->mapToGlobal(visualRect(index).center());
    }
    // A click on empty space, or a keyboard request with no current row, shows no menu and leaves
    // the event unaccepted.
    if (!index.isValid())
        return;
    event->accept();
    openMenu(index.row(), at);
}

QMenu *ShortcutListView::menuForRow(int row)
{
    auto *menu = new QMenu(this);
    menu->setAccessibleName(tr("Shortcut actions"));
    // By its id: a refresh may replace the list while the menu is open.
    const QString id = model()->index(row, 0).data(ShortcutTableModel::IdRole).toString();
    for (Action action : actions()) {
        QAction *item = menu->addAction(actionName(action));
        connect(item, &QAction::triggered, this, [this, id, action] {
            for (int r = 0; r < model()->rowCount(); ++r)
                if (model()->index(r, 0).data(ShortcutTableModel::IdRole).toString() == id) {
                    Q_EMIT actionRequested(r, action);
                    return;
                }
        });
        // The separator follows Logs, which sets Delete apart from the other two actions.
        if (action == Action::Logs)
            menu->addSeparator();
    }
    return menu;
}

void ShortcutListView::openMenu(int row, const QPoint &globalPos)
{
    QPointer<QMenu> menu = menuForRow(row);
    // The menu deletes itself when it closes. popup() does not block, so nothing else owns it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

} // namespace vantrel
