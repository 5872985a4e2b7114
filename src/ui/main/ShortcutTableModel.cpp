/*
 * Keeps a copy of the shortcut list and answers every role from it. setShortcuts resets the whole
 * model and works out each row's key text in the same pass, so m_keyTexts and m_shortcuts always
 * have equal length. KeyTextRole is then just a lookup by row.
 */
#include "ui/main/ShortcutTableModel.h"

#include "ui/main/KeyDisplay.h"
#include "ui/main/OutputActionLabels.h"

namespace vantrel {

ShortcutTableModel::ShortcutTableModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ShortcutTableModel::setShortcuts(const QList<Shortcut> &shortcuts)
{
    beginResetModel();
    m_shortcuts = shortcuts;
    m_keyTexts.clear();
    m_keyTexts.reserve(shortcuts.size());
    for (const Shortcut &s : shortcuts)
        m_keyTexts.append(KeyDisplay::text(s.keySequence.value_or(QString())));
    endResetModel();
}

int ShortcutTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shortcuts.size());
}

QVariant ShortcutTableModel::data(const QModelIndex &index, int role) const
{
    // A stale index past the end gives an empty value instead of reading outside the list.
    if (!index.isValid() || index.row() >= m_shortcuts.size())
        return {};
    const Shortcut &s = m_shortcuts.at(index.row());
    switch (role) {
    case ShortcutRole:
        return QVariant::fromValue(s);
    case KeyTextRole:
        return m_keyTexts.at(index.row());
    // DisplayRole and NameRole both give the name, and ToolTipRole gives the same prompt template
    // as PromptRole.
    case Qt::DisplayRole:
    case NameRole:
        return s.name;
    case PromptRole:
        return s.promptTemplate;
    case ModelRole:
        return s.llmModel;
    case ActionTextRole:
        return OutputActionLabels::pill(s.action);
    case IdRole:
        return s.id;
    case Qt::ToolTipRole:
        return s.promptTemplate;
    default:
        return {};
    }
}

QHash<int, QByteArray> ShortcutTableModel::roleNames() const
{
    return {{ShortcutRole, "shortcut"}, {KeyTextRole, "keyText"}, {NameRole, "name"}, {PromptRole, "prompt"},
            {ModelRole, "model"}, {ActionTextRole, "actionText"}, {IdRole, "id"}};
}

} // namespace vantrel
