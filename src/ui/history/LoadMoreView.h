#pragma once

#include <QWidget>

class QLabel;

namespace vantrel {

class CompactButton;
class Spinner;

// The paging row at the end of the history table: a "Load More" button, or while a page loads,
// a spinner and "Loading...".
class LoadMoreView : public QWidget
{
    Q_OBJECT
public:
    explicit LoadMoreView(QWidget *parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    CompactButton *button() const { return m_button; }

Q_SIGNALS:
    void loadMoreClicked();

private:
    bool m_loading = false;
    CompactButton *m_button;
    QWidget *m_busy;
};

} // namespace vantrel
