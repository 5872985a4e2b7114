#pragma once

#include <QAccessible>
#include <QStringList>

class QWidget;

namespace vantrel::testing {

// What a screen reader is told of a window, read through Qt's accessibility interfaces (the
// ones its AT-SPI bridge carries): the window's own role and name, and each element of its
// tree that is shown.
class AccessibleWalk
{
public:
    struct Element {
        QAccessible::Role role;
        QString name;
        QString description;
        QAccessible::State state;
        QString path; // "Window 'Settings' / Button 'Close'"
    };

    explicit AccessibleWalk(QWidget *window, int maxChildrenPerNode = 60);

    const QList<Element> &elements() const { return m_elements; }
    // The window itself: first of the elements.
    const Element &window() const { return m_elements.front(); }

    // Roles a user operates: buttons, choices, fields, lists and their items, tabs, menus.
    static bool isInteractive(QAccessible::Role role);
    static bool isChoice(QAccessible::Role role) { return role == QAccessible::RadioButton || role == QAccessible::CheckBox; }

    // One line per fault: a window not exposed as a window with its title, an interactive
    // element without a name, a choice that cannot tell whether it is checked, a layered pane
    // without a name.
    QStringList problems() const;
    // The element named `name` (the first one), or null.
    const Element *find(const QString &name) const;

private:
    void visit(QAccessibleInterface *iface, const QString &path, int depth);

    int m_maxChildren;
    QList<Element> m_elements;
};

} // namespace vantrel::testing
