#pragma once

#include <QAccessibleWidget>
#include <QHash>

namespace vantrel {

class ShortcutListView;

// What screen readers see of the shortcut list: a list whose items are the rows, each named
// after its shortcut and carrying the row's actions (Edit, Usage Log, Delete), which the
// painted buttons and the context menu offer to everyone else.
class ShortcutListAccessible : public QAccessibleWidget
{
public:
    explicit ShortcutListAccessible(ShortcutListView *view);
    ~ShortcutListAccessible() override;

    // Makes Qt use this class for every ShortcutListView; once is enough.
    static void installFactory();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

private:
    ShortcutListView *view() const;

    // One item per shortcut, by id: an item stays with its shortcut when rows move.
    mutable QHash<QString, QAccessible::Id> m_items;
};

} // namespace vantrel
