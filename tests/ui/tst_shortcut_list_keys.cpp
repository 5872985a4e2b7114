// The shortcut list by keyboard and for screen readers: the rows take the focus and move with
// the arrows, Return edits, a context menu offers the row's actions, no key deletes.

#include "MainWindowTesting.h"

#include "ui/main/ShortcutListView.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDialog>
#include <QMenu>

using namespace vantrel;
using namespace vantrel::testing;

// Qt Test runs each private slot as a test, and a slot ending in _data fills the rows that the
// same-named test reads with QFETCH. Each test builds its own MainWindowFixture, so nothing
// carries over between tests or rows.
class ShortcutListKeysTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysOnARow_data();
    void keysOnARow();
    void contextMenuActsOnItsRow_data();
    void contextMenuActsOnItsRow();
    void rightClickChoosesTheRowUnderThePointer();
    void rowsReadOutWithTheirActions();
    void chosenRowSurvivesARefresh();

private:
    // Three shortcuts, the window shown and active, the list focused by Tab on its first row.
    static void openWithFocusedList(MainWindowFixture &w);
};

// A failed QVERIFY here returns only from this helper, not from the test. That is why every caller
// checks QTest::currentTestFailed() straight after calling it.
void ShortcutListKeysTest::openWithFocusedList(MainWindowFixture &w)
{
    // The usage-log sheet becomes a plain QDialog whose objectName is the shortcut's name. The
    // tests then tell which row a sheet was opened for by reading that name, for example "Third".
    w.services.makeUsageLogSheet = [](const Shortcut &shortcut, QWidget *parent) {
        auto *sheet = new QDialog(parent);
        sheet->setObjectName(shortcut.name);
        return sheet;
    };
    w.add(QStringLiteral("First"), QStringLiteral("⌘+1"));
    w.add(QStringLiteral("Second"), QStringLiteral("⌘+2"));
    w.add(QStringLiteral("Third"), QStringLiteral("⌘+3"));
    QVERIFY(w.open(3));
    // Key events and hasFocus() only behave as they do for a user once the window is active.
    // Without this wait, the focus checks below could fail for reasons that have nothing to do
    // with the list.
    w.view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.view.get()));
    // Tab reaches the list from the control drawn before it.
    QWidget *before = w.list()->previousInFocusChain();
    // (A hidden control, such as the sync banner's Retry while all is well, takes no focus.)
    while (before && !(before->isVisible() && before->isEnabled() && (before->focusPolicy() & Qt::TabFocus)))
        before = before->previousInFocusChain();
    QVERIFY(before);
    // Focus is placed on the control before the list, and then a real Tab key moves it on. This
    // tests the focus chain itself: a list without Tab focus in its policy would fail the hasFocus
    // check, which calling setFocus on the list directly would hide.
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    QVERIFY(w.list()->hasFocus());
    // Arriving by Tab must make row 0 both current and selected. A current index that is not drawn
    // as selected would fail the second check.
    QCOMPARE(w.list()->currentIndex().row(), 0);
    QVERIFY(w.list()->selectionModel()->isSelected(w.model()->index(0, 0)));
}

void ShortcutListKeysTest::keysOnARow_data()
{
    QTest::addColumn<int>("key");
    // Modifiers are stored as an int and cast back to Qt::KeyboardModifiers when the key is sent.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("editing");   // the shortcut the editor opens for; empty: none
    // True when a QMenu popup must be open after the key; false rows check that no popup opened.
    QTest::addColumn<bool>("menu");
    QTest::newRow("Return edits") << int(Qt::Key_Return) << int(Qt::NoModifier) << "Second" << false;
    // A keypad Enter carries KeypadModifier, the same as one from a real keypad.
    QTest::newRow("Enter edits") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "Second" << false;
    QTest::newRow("Menu key opens the menu") << int(Qt::Key_Menu) << int(Qt::NoModifier) << "" << true;
    QTest::newRow("Shift+F10 opens the menu") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << "" << true;
    // This row, Backspace and Space expect neither a popup nor an editor. The checks at the end
    // also confirm that all three shortcuts remain, both in the view and in the backend.
    QTest::newRow("Delete deletes nothing") << int(Qt::Key_Delete) << int(Qt::NoModifier) << "" << false;
    QTest::newRow("Backspace deletes nothing") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << "" << false;
    QTest::newRow("Space edits nothing") << int(Qt::Key_Space) << int(Qt::NoModifier) << "" << false;
}

void ShortcutListKeysTest::keysOnARow()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, editing);
    QFETCH(bool, menu);
    MainWindowFixture w;
    openWithFocusedList(w);
    // The return stops the test before it acts on a window whose focus was never set up.
    if (QTest::currentTestFailed())
        return;
    // The arrows move the chosen row, and it is drawn as chosen.
    QTest::keyClick(w.list(), Qt::Key_Down);
    QCOMPARE(w.list()->currentIndex().row(), 1);
    QVERIFY(w.list()->selectionModel()->isSelected(w.model()->index(1, 0)));

    if (key == Qt::Key_Menu) {
        // The Menu key reaches a widget as a context-menu request from the keyboard.
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QApplication::sendEvent(w.list()->viewport(), &request);
    } else {
        QTest::keyClick(w.list(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    }
    // Lets pending posted events run, so that a popup or editor opened by the key exists before
    // the checks.
    QApplication::processEvents();

    auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    // Comparing the presence of the popup with the menu column fails both when a menu opens that
    // should not and when an expected menu is missing.
    QCOMPARE(popup != nullptr, menu);
    if (popup) {
        // Separators are left out, so only the item texts are compared, in menu order.
        QStringList items;
        for (QAction *action : popup->actions())
            if (!action->isSeparator())
                items.append(action->text());
        QCOMPARE(items, (QStringList{"Edit", "Usage Log", "Delete"}));
        // An open popup grabs input, so it is closed before the end of the row.
        popup->close();
    }
    // The editor must exist exactly when the row names a shortcut, and then it must be editing
    // that shortcut.
    QCOMPARE(w.view->editor() != nullptr, !editing.isEmpty());
    if (!editing.isEmpty()) {
        QCOMPARE(w.view->editingShortcut()->name, editing);
        w.view->editor()->close();
    }
    QCOMPARE(w.shownNames(), (QStringList{"First", "Second", "Third"}));
    QCOMPARE(w.backendNames().size(), 3);
}

void ShortcutListKeysTest::contextMenuActsOnItsRow_data()
{
    // Each value is matched against an action's text in the row's menu.
    QTest::addColumn<QString>("item");
    QTest::newRow("Edit") << "Edit";
    QTest::newRow("Usage Log") << "Usage Log";
    QTest::newRow("Delete") << "Delete";
}

void ShortcutListKeysTest::contextMenuActsOnItsRow()
{
    QFETCH(QString, item);
    MainWindowFixture w;
    openWithFocusedList(w);
    if (QTest::currentTestFailed())
        return;
    // End jumps to the last row, index 2, which holds "Third". Every item must then act on
    // "Third", not on row 0.
    QTest::keyClick(w.list(), Qt::Key_End);
    QCOMPARE(w.list()->currentIndex().row(), 2);
    QTest::keyClick(w.list(), Qt::Key_F10, Qt::ShiftModifier);
    auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(popup);
    // Chosen with the keyboard: down to the item, then Return.
    QAction *wanted = nullptr;
    for (QAction *action : popup->actions())
        if (action->text() == item)
            wanted = action;
    QVERIFY(wanted);
    // Highlighting the action is what the arrow keys would do. Return then triggers the
    // highlighted item.
    popup->setActiveAction(wanted);
    QTest::keyClick(popup, Qt::Key_Return);
    // waitUntil polls until the menu has closed after the chosen item was triggered.
    QVERIFY(waitUntil([&] { return !QApplication::activePopupWidget(); }));

    if (item == QLatin1String("Edit")) {
        QVERIFY(w.view->editor());
        QCOMPARE(w.view->editingShortcut()->name, QStringLiteral("Third"));
        w.view->editor()->close();
    } else if (item == QLatin1String("Usage Log")) {
        QVERIFY(w.view->logsSheet());
        QCOMPARE(w.view->logsSheet()->objectName(), QStringLiteral("Third"));
        w.view->logsSheet()->close();
    } else {
        // Delete must remove "Third" from both the backend and the view, leaving the other two in
        // order.
        QVERIFY(waitUntil([&] { return w.backendNames() == QStringList{"First", "Second"} && w.shownNames() == QStringList{"First", "Second"}; }));
    }
}

void ShortcutListKeysTest::rightClickChoosesTheRowUnderThePointer()
{
    MainWindowFixture w;
    openWithFocusedList(w);
    if (QTest::currentTestFailed())
        return;
    // The point sits 20 pixels into row 1's rectangle, in viewport coordinates. The global point
    // is mapped from the viewport, the widget the event is sent to.
    const QRect row = w.list()->visualRect(w.model()->index(1, 0));
    QContextMenuEvent click(QContextMenuEvent::Mouse, row.topLeft() + QPoint(20, 20),
                            w.list()->viewport()->mapToGlobal(row.topLeft() + QPoint(20, 20)));
    QApplication::sendEvent(w.list()->viewport(), &click);
    // The current row was 0, from the helper. A right-click must make the row under the pointer
    // current before the menu acts on it.
    QCOMPARE(w.list()->currentIndex().row(), 1);
    auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(popup);
    popup->close();
}

void ShortcutListKeysTest::rowsReadOutWithTheirActions()
{
    MainWindowFixture w;
    openWithFocusedList(w);
    if (QTest::currentTestFailed())
        return;
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(w.list());
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Shortcuts"));
    QCOMPARE(list->childCount(), 3);
    QAccessibleInterface *second = list->child(1);
    QVERIFY(second);
    QCOMPARE(second->role(), QAccessible::ListItem);
    QVERIFY(second->text(QAccessible::Name).startsWith(QStringLiteral("Second, ")));
    QCOMPARE(list->indexOfChild(second), 1);
    // Row 0 is the focused child because the helper left row 0 current.
    QCOMPARE(list->focusChild(), list->child(0));
    QVERIFY(list->child(0)->state().focused);
    QAccessibleActionInterface *actions = second->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), (QStringList{"Edit", "Usage Log", "Delete"}));
    // The action runs on row 1 while row 0 is still current. The sheet must still be for "Second",
    // so an item's action applies to its own row, not to the current one.
    actions->doAction(QStringLiteral("Usage Log"));
    QVERIFY(waitUntil([&] { return w.view->logsSheet() != nullptr; }));
    QCOMPARE(w.view->logsSheet()->objectName(), QStringLiteral("Second"));
    w.view->logsSheet()->close();
}

void ShortcutListKeysTest::chosenRowSurvivesARefresh()
{
    MainWindowFixture w;
    openWithFocusedList(w);
    if (QTest::currentTestFailed())
        return;
    QTest::keyClick(w.list(), Qt::Key_Down);
    QCOMPARE(w.list()->currentIndex().row(), 1);
    // Another client adds a shortcut that lists first: the chosen row follows its shortcut.
    w.world.backend().module<StandInShortcuts>().add(w.user, QStringLiteral("Added"), QStringLiteral("⌘+4"), QStringLiteral("p"),
                                                     QStringLiteral("gemini-2.5-flash"), QStringLiteral("popup"));
    // The refresh is awaited, but the view may still update later, so the row count is polled.
    await(w.store()->refreshShortcuts());
    QVERIFY(waitUntil([&] { return w.rows() == 4; }));
    // The check goes by name, not by index. Before the refresh, row 1 is "Second"; with "Added"
    // listed first, "Second" moves to row 2, and the current index must have moved with it.
    QCOMPARE(w.model()->shortcutAt(w.list()->currentIndex().row()).name, QStringLiteral("Second"));
    QVERIFY(w.list()->selectionModel()->isSelected(w.list()->currentIndex()));
}

// QTEST_MAIN creates the application and runs the slots. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ShortcutListKeysTest)
#include "tst_shortcut_list_keys.moc"
