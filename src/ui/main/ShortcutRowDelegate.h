#pragma once

#include "ui/main/ShortcutColumns.h"

#include <QPoint>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace vantrel {

// Paints one shortcut row of the table (key pill, name, prompt with its model, action pill and
// the row's buttons) and turns clicks on the painted buttons into requests. Painting instead
// of a widget per row keeps a list of hundreds of shortcuts quick to show.
class ShortcutRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum class Button { Logs, Edit, Delete };
    Q_ENUM(Button)

    explicit ShortcutRowDelegate(QAbstractItemView *view);

    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where a button lies in a row's rectangle (viewport coordinates).
    QRect buttonRect(const QRect &row, Button button) const;
    static QString toolTip(Button button);

    static constexpr int rowHeight = 72;
    static constexpr int rowSpacing = 2;
    static constexpr int rowInset = 4;
    static constexpr int keyPillHeight = 34;
    static constexpr int keyPillPadding = 14;

Q_SIGNALS:
    void buttonClicked(int row, vantrel::ShortcutRowDelegate::Button button);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::optional<Button> buttonAt(const QRect &row, const QPoint &point) const;
    QRect rowRect(const QRect &itemRect) const;
    // The view it paints for; none once the view is being torn down.
    QAbstractItemView *view() const;

    bool m_compact = false;
    QPoint m_mouse{-1, -1};
    bool m_pressed = false;
};

} // namespace vantrel
