#pragma once

#include "ui/design/TextOnSurfaceColors.h"

#include <QTextBrowser>
#include <QTextCursor>

namespace vantrel {

class PageScrollArea;

// The text of one message: an answer or a follow-up in the result window's transcript, a run's
// input or output in the history window. Read-only, wrapped, as tall as its width needs, a Tab
// stop, selectable with the mouse and with the keys (the arrows move a caret, Page Up and Page
// Down move it a page of what the page around it shows, Shift selects), and
// always plain unless it is our own notice. A screen reader gets it as read-only text with its
// caret and selection (DocumentTextAccessible), so an answer of thousands of characters is read
// by line, word and character where the caret goes, not in one breath; its name is who speaks,
// or which text it is.
class MessageText : public QTextBrowser
{
    Q_OBJECT
public:
    MessageText(const QString &text, const QString &speaker, QWidget *parent = nullptr);

    // The text as it was given (the notice's Markdown included), not as the document holds it.
    QString text() const { return m_source; }
    Qt::TextFormat textFormat() const { return m_format; }
    // Shows our own notice (the update-required text) with its formatting and its link; the
    // link opens in the browser. Never used for a text that came from elsewhere.
    void setNoticeMarkdown(const QString &markdown);
    // Room between the text and the widget's edge, inside the area that takes clicks and shows
    // the focus.
    void setPadding(const QMargins &padding);
    // Scrolls the page that holds the text (its whole height is always drawn) to where the caret
    // is: as the keys move it, and where a reader puts it.
    void showCaret();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void textChanged();
    // The page that scrolls the text, if any.
    PageScrollArea *page() const;
    // Page Up and Page Down: the caret and the page move by what the page shows.
    bool movePage(int direction, QTextCursor::MoveMode mode);

    QString m_source;
    Qt::TextFormat m_format = Qt::PlainText;
    TextOnSurfaceColors m_colors{this};
    mutable int m_measuredWidth = -1;
    mutable int m_measuredHeight = 0;
};

} // namespace vantrel
