#pragma once

#include <QObject>
#include <QPointer>

class QAbstractItemView;
class QModelIndex;
class QScrollArea;
class QWidget;

namespace vantrel {

// A list on a page that scrolls as a whole when the window is too low for it (a small screen,
// a large scale), so that it scrolls once: while the page fits the window, the list's box fills
// the room the rest of the page leaves and the list scrolls its rows itself; when the page must
// scroll, the box takes the list's whole height, the list stops scrolling and the page's scroll
// bar is the only one. A list hidden (another view in its place) leaves the box at its minimum.
class ListInPage : public QObject
{
    Q_OBJECT
public:
    // `box` is the widget of the page's layout that holds `list` (the list itself, or a card or
    // stack around it); it keeps at least `minimumHeight`. The page is the scroll area the box
    // lies in, found when the box is first shown; its content's height follows its layout (a
    // fixed minimum height would squeeze the rest of the page when the list grows).
    ListInPage(QWidget *box, QAbstractItemView *list, int minimumHeight);

    // Whether the list lies in the page at its whole height now.
    bool isInPage() const { return m_inPage; }
    // Decides again; the list's rows and the page's geometry are watched, other changes call it.
    void update();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool findPage();
    void followModel();
    void showCurrent(const QModelIndex &current);
    int contentHeight() const;

    // Reached through qobject_cast: while a window is destroyed, its widgets still get hide events
    // after their own class's destructor has run, when a cast to that class is no longer valid.
    QScrollArea *page() const;
    QAbstractItemView *list() const;

    QPointer<QWidget> m_page;
    QPointer<QWidget> m_box;
    QPointer<QWidget> m_list;
    int m_minimumHeight;
    bool m_inPage = false;
    bool m_updating = false;
};

} // namespace vantrel
