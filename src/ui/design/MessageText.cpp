#include "ui/design/MessageText.h"

#include "ui/UrlOpener.h"
#include "ui/design/DocumentTextAccessible.h"
#include "ui/design/PageScrollArea.h"
#include "ui/design/Palette.h"
#include "ui/design/TypeScale.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTextDocument>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>
#include <memory>

namespace vantrel {

MessageText::MessageText(const QString &text, const QString &speaker, QWidget *parent)
    : QTextBrowser(parent)
    , m_source(text)
{
    DocumentTextAccessible::installFactory();
    setFrameShape(QFrame::NoFrame);
    setFont(TypeScale::body());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setUndoRedoEnabled(false);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    setAccessibleName(speaker);
    setPlainText(text);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A stop of its window's Tab order, read where the focus lands; an empty one too: it is
    // drawn, and a reader hears that it holds nothing. (After the interaction flags, which set
    // a policy of their own.)
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_colors.apply();

    connect(document(), &QTextDocument::contentsChanged, this, &MessageText::textChanged);
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl &link) { UrlOpener::open(link); });
    // The whole text is always in view: the transcript around it scrolls, never the text itself.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value != 0)
            verticalScrollBar()->setValue(0);
    });
    // The page follows the caret the keys move; a caret set while the text is made, or placed
    // with the mouse where the user looks, moves nothing on screen.
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (hasFocus() && QGuiApplication::mouseButtons() == Qt::NoButton)
            showCaret();
    });
}

PageScrollArea *MessageText::page() const
{
    for (QWidget *above = parentWidget(); above; above = above->parentWidget()) {
        if (auto *area = qobject_cast<PageScrollArea *>(above))
            return area;
    }
    return nullptr;
}

void MessageText::showCaret()
{
    if (PageScrollArea *area = page())
        area->reveal(viewport(), cursorRect());
}

void MessageText::keyPressEvent(QKeyEvent *event)
{
    // The text is drawn whole, so its own page is all of it: a page is what the page around it
    // shows.
    const struct {
        QKeySequence::StandardKey key;
        int direction;
        QTextCursor::MoveMode mode;
    } pageKeys[] = {{QKeySequence::MoveToNextPage, 1, QTextCursor::MoveAnchor},
                    {QKeySequence::MoveToPreviousPage, -1, QTextCursor::MoveAnchor},
                    {QKeySequence::SelectNextPage, 1, QTextCursor::KeepAnchor},
                    {QKeySequence::SelectPreviousPage, -1, QTextCursor::KeepAnchor}};
    for (const auto &[key, direction, mode] : pageKeys) {
        if (event->matches(key) && movePage(direction, mode)) {
            event->accept();
            return;
        }
    }
    QTextBrowser::keyPressEvent(event);
}

bool MessageText::movePage(int direction, QTextCursor::MoveMode mode)
{
    PageScrollArea *area = page();
    if (!area || !area->widget())
        return false;
    QScrollBar *bar = area->verticalScrollBar();
    const int step = std::max(1, area->viewport()->height() - fontMetrics().lineSpacing());
    const QRect caret = cursorRect();
    // The caret goes as far down or up as the page would show, to the text's end or start at most.
    const QPoint target(caret.center().x(), caret.center().y() + direction * step);
    QTextCursor moved = textCursor();
    if (target.y() < 0)
        moved.movePosition(QTextCursor::Start, mode);
    else if (target.y() >= viewport()->height())
        moved.movePosition(QTextCursor::End, mode);
    else
        moved.setPosition(cursorForPosition(target).position(), mode);
    const int scrolled = bar->value();
    const int before = viewport()->mapTo(area->widget(), caret.topLeft()).y();
    setTextCursor(moved);
    // The page moves with the caret, so it stays where it was on screen, as far as the page goes.
    const int after = viewport()->mapTo(area->widget(), cursorRect().topLeft()).y();
    bar->setValue(scrolled + after - before);
    showCaret();
    return true;
}

void MessageText::setNoticeMarkdown(const QString &markdown)
{
    m_source = markdown;
    m_format = Qt::MarkdownText;
    setMarkdown(markdown);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse
                            | Qt::LinksAccessibleByKeyboard);
}

void MessageText::setPadding(const QMargins &padding)
{
    setViewportMargins(padding);
    m_measuredWidth = -1;
    updateGeometry();
}

int MessageText::heightForWidth(int width) const
{
    const QMargins margins = viewportMargins() + contentsMargins();
    const int textWidth = std::max(1, width - margins.left() - margins.right());
    if (textWidth != m_measuredWidth) {
        // Laid out apart: the shown document keeps the width it is drawn at.
        std::unique_ptr<QTextDocument> measured(document()->clone());
        measured->setDefaultFont(document()->defaultFont());
        measured->setDocumentMargin(document()->documentMargin());
        measured->setDefaultTextOption(document()->defaultTextOption());
        measured->setTextWidth(textWidth);
        m_measuredHeight = qCeil(measured->size().height());
        m_measuredWidth = textWidth;
    }
    return m_measuredHeight + margins.top() + margins.bottom();
}

QSize MessageText::sizeHint() const
{
    const QMargins margins = viewportMargins() + contentsMargins();
    const int width = qCeil(document()->idealWidth()) + margins.left() + margins.right();
    return QSize(width, heightForWidth(width));
}

QSize MessageText::minimumSizeHint() const
{
    const QMargins margins = viewportMargins() + contentsMargins();
    const int width = fontMetrics().averageCharWidth() * 4 + margins.left() + margins.right();
    return QSize(width, fontMetrics().lineSpacing() + margins.top() + margins.bottom());
}

void MessageText::textChanged()
{
    m_measuredWidth = -1;
    updateGeometry();
}

void MessageText::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    verticalScrollBar()->setValue(0);
}

void MessageText::wheelEvent(QWheelEvent *event)
{
    // For the transcript that holds it.
    event->ignore();
}

bool MessageText::event(QEvent *event)
{
    const bool handled = QTextBrowser::event(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ParentChange:
        m_colors.apply();
        break;
    case QEvent::FontChange:
        textChanged();
        break;
    default:
        break;
    }
    return handled;
}


} // namespace vantrel
