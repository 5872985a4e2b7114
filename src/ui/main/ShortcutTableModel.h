#pragma once

#include "shortcuts/Shortcut.h"

#include <QAbstractListModel>
#include <QList>

namespace vantrel {

// The rows of the main window's shortcut table: one shortcut per row, in the order given.
// The view draws every cell from the roles; the model keeps a copy of the list it shows and
// is replaced as a whole when the store publishes.
class ShortcutTableModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        ShortcutRole = Qt::UserRole + 1, // the whole Shortcut
        KeyTextRole,                     // the key combination in this desktop's words
        NameRole,
        PromptRole,
        ModelRole,                       // llmModel; empty for none
        ActionTextRole,                  // "Popup", "Clipboard"
        IdRole,
    };

    explicit ShortcutTableModel(QObject *parent = nullptr);

    void setShortcuts(const QList<Shortcut> &shortcuts);
    QList<Shortcut> shortcuts() const { return m_shortcuts; }
    const Shortcut &shortcutAt(int row) const { return m_shortcuts.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Shortcut> m_shortcuts;
    QStringList m_keyTexts; // computed once per list: drawing asks for them on every paint
};

} // namespace vantrel
