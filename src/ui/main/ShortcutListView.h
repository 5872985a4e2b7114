#pragma once

#include "ui/main/ShortcutRowDelegate.h"

#include <QListView>

class QMenu;

namespace vantrel {

// The list of painted shortcut rows, for the keyboard as for the pointer: it takes the focus
// (Tab leaves it, the arrows move between rows), Return edits the current row, and a context
// menu (right click, the Menu key, Shift+F10) offers each row's actions. No key deletes: the
// deletion asks for no confirmation, so it stays an explicit choice. Screen readers see the rows
// as list items with the same actions (ShortcutListAccessible).
class ShortcutListView : public QListView
{
    Q_OBJECT
public:
    using Action = ShortcutRowDelegate::Button;

    explicit ShortcutListView(QWidget *parent = nullptr);

    // The row actions in the order the menu and screen readers offer them, with their names.
    static QList<Action> actions();
    static QString actionName(Action action);

    // The context menu of a row, built anew each time; the caller shows and deletes it.
    QMenu *menuForRow(int row);

Q_SIGNALS:
    void actionRequested(int row, vantrel::ShortcutRowDelegate::Button action);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void openMenu(int row, const QPoint &globalPos);
};

} // namespace vantrel
