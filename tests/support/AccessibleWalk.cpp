/*
 * Walks a window's Qt accessibility tree once, depth-first at construction, and records each
 * visible element with its role, name, description, state and a readable path. problems() and
 * find() only read that list, and problems() treats the first entry as the window.
 */
#include "AccessibleWalk.h"

#include <QAccessibleInterface>
#include <QMetaEnum>
#include <QWidget>

namespace vantrel::testing {

namespace {
// Qt's meta-enum gives the enumerator's name, such as "Button"; a value without a key falls back
// to its number.
QString roleName(QAccessible::Role role)
{
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    const char *key = roles.valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(role);
}
}

AccessibleWalk::AccessibleWalk(QWidget *window, int maxChildrenPerNode)
    : m_maxChildren(maxChildrenPerNode)
{
    // An empty path and depth 0 make the window the first element, and it is recorded even when
    // invisible.
    visit(QAccessible::queryAccessibleInterface(window), QString(), 0);
}

// These roles are the controls a user acts on, so problems() requires each of them to have a name.
bool AccessibleWalk::isInteractive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Link:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

void AccessibleWalk::visit(QAccessibleInterface *iface, const QString &path, int depth)
{
    // Null or invalid interfaces are skipped, and the depth limit of 40 stops the walk in very
    // deep or cyclic trees.
    if (!iface || !iface->isValid() || depth > 40)
        return;
    const QAccessible::State state = iface->state();
    // An invisible element below the top is skipped together with all of its children.
    if (depth > 0 && state.invisible)
        return;
    Element element{iface->role(), iface->text(QAccessible::Name), iface->text(QAccessible::Description), state, QString()};
    // For example, "Window 'Settings' / Button 'OK'".
    element.path = (path.isEmpty() ? QString() : path + QStringLiteral(" / "))
        + QStringLiteral("%1 '%2'").arg(roleName(element.role), element.name);
    m_elements.append(element);
    const QString here = element.path;
    // Only the first m_maxChildren children of each node, by index, are visited.
    const int count = std::min(iface->childCount(), m_maxChildren);
    for (int i = 0; i < count; ++i)
        visit(iface->child(i), here, depth + 1);
}

QStringList AccessibleWalk::problems() const
{
    QStringList out;
    if (m_elements.isEmpty())
        return {QStringLiteral("no accessible interface for the window")};
    const Element &top = window();
    if (top.role != QAccessible::Window && top.role != QAccessible::Dialog)
        out.append(QStringLiteral("the window is exposed as %1, not as a window").arg(roleName(top.role)));
    if (top.name.trimmed().isEmpty())
        out.append(QStringLiteral("the window has no title for screen readers"));
    // The window itself is checked above, so only the elements below it are checked here.
    for (const Element &e : m_elements.mid(1)) {
        // Read-only editable text is exempt from the name rule.
        const bool readOnlyText = e.role == QAccessible::EditableText && e.state.readOnly;
        if (isInteractive(e.role) && !readOnlyText && e.name.trimmed().isEmpty())
            out.append(QStringLiteral("no name: ") + e.path);
        if (isChoice(e.role) && !e.state.checkable)
            out.append(QStringLiteral("a choice that tells no checked state: ") + e.path);
        // A reader says a layer it enters before what the focus lands on in it: without a name
        // that is only noise ("layered pane"), each time.
        if (e.role == QAccessible::LayeredPane && e.name.trimmed().isEmpty())
            out.append(QStringLiteral("a layer without a name: ") + e.path);
    }
    return out;
}

const AccessibleWalk::Element *AccessibleWalk::find(const QString &name) const
{
    // Returns the first element in walk order whose name matches exactly; the pointer points into
    // m_elements.
    for (const Element &e : m_elements)
        if (e.name == name)
            return &e;
    return nullptr;
}

} // namespace vantrel::testing
