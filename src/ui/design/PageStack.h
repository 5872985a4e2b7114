#pragma once

#include <QWidget>

class QStackedLayout;

namespace vantrel {

// The pages of a place of which one shows at a time (loading, empty, error, the content). A plain
// widget over a stacked layout, not a QStackedWidget: screen readers read that as a "layered
// pane", and one without a name is said before whatever the focus comes to inside it.
class PageStack : public QWidget
{
public:
    explicit PageStack(QWidget *parent = nullptr);

    void addWidget(QWidget *page);
    void removeWidget(QWidget *page);
    QWidget *currentWidget() const;
    void setCurrentWidget(QWidget *page);
    void setCurrentIndex(int index);

private:
    QStackedLayout *m_layout;
};

} // namespace vantrel
