/*
 * A multi-line input field that sizes itself to its wrapped line count and paints its own rounded
 * background and border. The constructor sets the margins and scroll bars, then ties fitHeight to
 * every text change. fitHeight counts the laid-out lines of each block and fixes the height
 * through heightForLines; resizes and font changes run it again, because both change the wrapping.
 * Return without Shift emits submitted instead of inserting a line, and gaining the focus moves
 * the cursor to the end. The frame is painted on the widget itself, dimmed while the field is
 * disabled or read-only (waiting).
 */
#include "ui/result/FocusableTextField.h"

#include "ui/design/DocumentTextAccessible.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/TypeScale.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace vantrel {

FocusableTextField::FocusableTextField(QWidget *parent)
    : QPlainTextEdit(parent)
{
    DocumentTextAccessible::installFactory();
    setFrameShape(QFrame::NoFrame);
    setFont(TypeScale::body());
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The vertical margins are two pixels smaller than the sides because the document margin set
    // next adds 2 at the top and bottom, which brings the vertical inset back to padding.
    setViewportMargins(padding, padding - 2, padding, padding - 2);
    document()->setDocumentMargin(2);
    // The rounded field is painted behind the text: the viewport itself stays clear.
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_colors.apply();
    connect(this, &QPlainTextEdit::textChanged, this, &FocusableTextField::fitHeight);
    // Sized once here, so the field is one line tall before any text arrives.
    fitHeight();
}

int FocusableTextField::heightForLines(int lines) const
{
    const QFontMetrics metrics(font());
    const QMargins margins = viewportMargins();
    const int documentMargin = qCeil(document()->documentMargin());
    // Worked example with padding 8 and a line spacing of 17: one line is 17 + 2*2 + 6 + 6 = 33
    // pixels.
    return lines * metrics.lineSpacing() + 2 * documentMargin + margins.top() + margins.bottom();
}

void FocusableTextField::fitHeight()
{
    // Wrapped lines count too: the field shows as many as the text takes, up to three.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    // A scroll bar only once the text is longer than the tallest field.
    setVerticalScrollBarPolicy(lines > maximumLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Five wrapped lines give a three-line field with a scroll bar; an empty document stays one
    // line tall.
    lines = std::clamp(lines, minimumLines, maximumLines);
    setFixedHeight(heightForLines(lines));
}

QSize FocusableTextField::sizeHint() const
{
    // The width is only a preference, since the policy expands horizontally; the height is
    // whatever fitHeight last fixed.
    return QSize(240, height());
}

QSize FocusableTextField::minimumSizeHint() const
{
    return QSize(80, heightForLines(minimumLines));
}

void FocusableTextField::setWaiting(bool waiting)
{
    // Read-only is the waiting state, so a repeated call changes nothing and skips the repaint.
    if (waiting == isReadOnly())
        return;
    setReadOnly(waiting);
    update();
}

void FocusableTextField::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    // QTextCursor::End is the end of the last grapheme, whatever the text holds.
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    // The viewport repaints for the cursor and the widget for its frame, whose border widens to
    // 1.5 and takes the accent colour while focused.
    viewport()->update();
    update();
}

void FocusableTextField::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only plain Return or Enter submits; with Shift the event falls through, and the base class
    // inserts a line break.
    if (isReturn && !(event->modifiers() & Qt::ShiftModifier)) {
        event->accept();
        Q_EMIT submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool FocusableTextField::event(QEvent *event)
{
    // The base class handles every event first; the cases below only add to it, and its result is
    // returned unchanged.
    const bool handled = QPlainTextEdit::event(event);
    switch (event->type()) {
    case QEvent::Paint: {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette pal = palette();
        const QRectF box = QRectF(rect());
        const bool available = isEnabled() && !isWaiting();
        if (!available)
            p.setOpacity(0.55);
        p.fillPath(RoundedShape::path(box, cornerRadius), Palette::bg(pal));
        const bool focused = hasFocus() && isEnabled();
        const qreal width = focused ? 1.5 : 1.0;
        p.strokePath(RoundedShape::innerStroke(box, cornerRadius, width),
                     QPen(focused ? Palette::accent(pal) : Palette::separator(pal), width));
        break;
    }
    // Repainted so the focused accent border goes back to the separator colour.
    case QEvent::FocusOut:
        update();
        break;
    // A width change rewraps the text, which can change the line count and therefore the height.
    case QEvent::Resize:
        fitHeight();
        break;
    case QEvent::ParentChange:
        m_colors.apply();
        break;
    default:
        break;
    }
    return handled;
}

void FocusableTextField::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        m_colors.apply();
    // A new font changes the line spacing that heightForLines multiplies.
    if (event->type() == QEvent::FontChange)
        fitHeight();
}


} // namespace vantrel
