/*
 * Gives screen readers an accessible tree for ShortcutListView. The factory hands Qt a
 * ShortcutListAccessible for each such view, and that list interface creates one
 * ShortcutRowAccessible per row when a reader asks for it. Rows are followed by shortcut id, not
 * by row number: each row interface finds its row again through rowOf on every query, and it turns
 * invalid once its id leaves the model. The list caches row interfaces by id in m_items, registers
 * them with QAccessible and deletes them in its destructor. An action a reader invokes is matched
 * by its name from ShortcutListView::actions and is emitted as actionRequested on a later
 * event-loop turn.
 */
#include "ui/main/ShortcutListAccessible.h"

#include "ui/main/ShortcutListView.h"
#include "ui/main/ShortcutTableModel.h"

#include <QPointer>

namespace vantrel {

namespace {

// Scans column 0 for the row whose IdRole equals id and gives -1 when the view or its model is
// gone or no row matches. With two equal ids the first row wins. Every row query runs this scan
// once.
int rowOf(const QAbstractItemView *view, const QString &id)
{
    const QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model)
        return -1;
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data(ShortcutTableModel::IdRole).toString() == id)
            return row;
    return -1;
}

// One row of the list, for as long as its shortcut is in it.
class ShortcutRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    ShortcutRowAccessible(ShortcutListView *view, const QString &id) : m_view(view), m_id(id) {}

    // The item is valid only while the view exists and its shortcut is still in the model. A
    // deleted shortcut makes the item invalid rather than leaving it on whichever row took its
    // place.
    bool isValid() const override { return m_view && row() >= 0; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text t) const override
    {
        const QModelIndex index = this->index();
        if (!index.isValid())
            return {};
        switch (t) {
        // Read as "name, keys", for example "Summarize, Ctrl+Shift+S". A shortcut without keys is
        // read by its name alone.
        case QAccessible::Name: {
            const QString keys = index.data(ShortcutTableModel::KeyTextRole).toString();
            const QString name = index.data(ShortcutTableModel::NameRole).toString();
            return keys.isEmpty() ? name : ShortcutListView::tr("%1, %2").arg(name, keys);
        }
        case QAccessible::Description:
            return index.data(ShortcutTableModel::PromptRole).toString();
        default:
            return {};
        }
    }

    QRect rect() const override
    {
        const QModelIndex index = this->index();
        // A valid index already proves that m_view and its model exist, because rowOf gives -1
        // without them.
        if (!index.isValid())
            return {};
        // visualRect is in viewport coordinates, and accessibility wants screen coordinates, so
        // the top-left corner is mapped to global coordinates.
        const QRect box = m_view->visualRect(index);
        return QRect(m_view->viewport()->mapToGlobal(box.topLeft()), box.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const QModelIndex index = this->index();
        if (!index.isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        state.selected = m_view->selectionModel() && m_view->selectionModel()->isSelected(index);
        state.focused = m_view->hasFocus() && m_view->currentIndex() == index;
        // A row scrolled out of the viewport is reported offscreen.
        if (!m_view->viewport()->rect().intersects(m_view->visualRect(index)))
            state.offscreen = true;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        // Names come in the order of ShortcutListView::actions, the same order the context menu
        // uses.
        for (ShortcutListView::Action action : ShortcutListView::actions())
            names.append(ShortcutListView::actionName(action));
        return names;
    }
    QString localizedActionName(const QString &name) const override { return name; }
    QString localizedActionDescription(const QString &name) const override { return name; }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        // Only Edit has a key binding, Return, which matches ShortcutListView::keyPressEvent.
        if (name == ShortcutListView::actionName(ShortcutListView::Action::Edit))
            return {QStringLiteral("Return")};
        return {};
    }

    void doAction(const QString &name) override
    {
        for (ShortcutListView::Action action : ShortcutListView::actions()) {
            // The name is compared with the translated action names. An unknown name does nothing.
            if (ShortcutListView::actionName(action) != name)
                continue;
            // On a later turn: a screen reader's call must not see the list change under it.
            QMetaObject::invokeMethod(
                m_view.data(),
                [view = m_view, id = m_id, action] {
                    // The lambda captured the id, not the row, so the row is looked up again when
                    // it runs. After a refresh the right row is used. If the shortcut or the view
                    // is gone, nothing is emitted.
                    const int row = rowOf(view, id);
                    if (view && row >= 0)
                        Q_EMIT view->actionRequested(row, action);
                },
                Qt::QueuedConnection);
            return;
        }
    }

private:
    int row() const { return rowOf(m_view, m_id); }
    QModelIndex index() const
    {
        const int r = row();
        // The index is taken from column 0, like every IdRole lookup here.
        return r >= 0 ? m_view->model()->index(r, 0) : QModelIndex();
    }

    QPointer<ShortcutListView> m_view;
    QString m_id;
};

QAccessibleInterface *factory(const QString &key, QObject *object)
{
    // Qt calls the factory with the class name from each object's meta-object, namespace included.
    // Only ShortcutListView gets this interface; returning nullptr leaves every other class to
    // Qt's defaults.
    if (key == QLatin1String("vantrel::ShortcutListView"))
        if (auto *view = qobject_cast<ShortcutListView *>(object))
            return new ShortcutListAccessible(view);
    return nullptr;
}

} // namespace

ShortcutListAccessible::ShortcutListAccessible(ShortcutListView *view)
    : QAccessibleWidget(view, QAccessible::List)
{
}

ShortcutListAccessible::~ShortcutListAccessible()
{
    // Row interfaces are deleted through QAccessible because they were registered there. Ids that
    // belong to removed shortcuts are freed here as well.
    for (QAccessible::Id id : std::as_const(m_items))
        QAccessible::deleteAccessibleInterface(id);
}

void ShortcutListAccessible::installFactory()
{
    // A function-local static runs its initializer once per process, so every view can call this
    // while the factory is installed only once.
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    Q_UNUSED(installed);
}

ShortcutListView *ShortcutListAccessible::view() const
{
    // The static_cast holds because the factory builds this class only for a ShortcutListView.
    return static_cast<ShortcutListView *>(widget());
}

int ShortcutListAccessible::childCount() const
{
    return view()->model() ? view()->model()->rowCount() : 0;
}

QAccessibleInterface *ShortcutListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // The cache key is the row's id, so a moved row keeps its interface.
    const QString id = view()->model()->index(index, 0).data(ShortcutTableModel::IdRole).toString();
    auto found = m_items.constFind(id);
    // A cached Id can outlive its interface, so the interface is looked up again before it is
    // reused. When the lookup fails, a fresh interface is registered and replaces the entry.
    if (found != m_items.constEnd())
        if (QAccessibleInterface *item = QAccessible::accessibleInterface(*found))
            return item;
    auto *item = new ShortcutRowAccessible(view(), id);
    m_items.insert(id, QAccessible::registerAccessibleInterface(item));
    return item;
}

int ShortcutListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // The pointer comparison works because child() gives the same interface for an id each time.
    // Rows that were never asked for get their interfaces created during the scan.
    for (int i = 0; i < childCount(); ++i)
        if (this->child(i) == child)
            return i;
    return -1;
}

QAccessibleInterface *ShortcutListAccessible::childAt(int x, int y) const
{
    // x and y arrive in screen coordinates, so they are mapped into the viewport before the hit
    // test.
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface *ShortcutListAccessible::focusChild() const
{
    const QModelIndex current = view()->currentIndex();
    // A focused child exists only while the list itself holds the focus.
    return view()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
}

} // namespace vantrel
