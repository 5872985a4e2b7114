#pragma once

#include "shortcuts/Shortcut.h"
#include "ui/design/SurfaceCard.h"


namespace vantrel {

class ShortcutListView;
class ShortcutRowDelegate;
class ShortcutTableHeader;
class ShortcutTableModel;

// The shortcut table card: the column titles over a scrolling list of painted rows, one per
// shortcut. A click on a row's buttons, Return on a row or a pick from its context menu is
// handed on as a request with that row's shortcut.
class ShortcutTable : public SurfaceCard
{
    Q_OBJECT
public:
    explicit ShortcutTable(QWidget *parent = nullptr);

    void setShortcuts(const QList<Shortcut> &shortcuts);

    ShortcutTableModel *model() const { return m_model; }
    ShortcutListView *view() const { return m_view; }
    ShortcutRowDelegate *delegate() const { return m_delegate; }
    ShortcutTableHeader *header() const { return m_header; }

Q_SIGNALS:
    void editRequested(const vantrel::Shortcut &shortcut);
    void deleteRequested(const vantrel::Shortcut &shortcut);
    void logsRequested(const vantrel::Shortcut &shortcut);

private:
    void showFocusability();

    ShortcutTableModel *m_model;
    ShortcutTableHeader *m_header;
    ShortcutListView *m_view;
    ShortcutRowDelegate *m_delegate;
};

} // namespace vantrel
