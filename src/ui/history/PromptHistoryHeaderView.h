#pragma once

#include <QHeaderView>

namespace vantrel {

// The history table's column titles: the sorted column's title in the accent colour with a
// chevron for its direction. A column the model marks as not sortable (Actions) ignores
// presses.
class PromptHistoryHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit PromptHistoryHeaderView(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool isSortable(int logicalIndex) const;

    bool m_swallowRelease = false;
    int m_lastSortSection = -1;
    Qt::SortOrder m_lastSortOrder = Qt::DescendingOrder;
};

} // namespace vantrel
