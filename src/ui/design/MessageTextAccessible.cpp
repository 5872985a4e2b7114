/*
 * Gives screen readers a read-only, multi-line text view of a MessageText through one object that
 * is both its QAccessibleWidget and its QAccessibleTextInterface. Offsets are positions in the
 * widget's QTextDocument, clamped to 0..characterCount(). The caret and selection calls read and
 * write the widget's own text cursor. Line queries go through lineAround, which uses the lines as
 * laid out; other boundaries go to Qt's default handling. messageTextFactory builds the interface,
 * and installFactory registers that factory with QAccessible once.
 */
#include "ui/design/MessageTextAccessible.h"

#include "ui/design/MessageText.h"
#include "ui/design/TextUnitOffset.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace vantrel {

namespace {

// The widget base supplies role, name, geometry and state; interface_cast is what hands the text
// side out to callers.
class MessageTextInterface : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit MessageTextInterface(MessageText *text)
        : QAccessibleWidget(text, QAccessible::EditableText)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Without this branch a reader asking for the text interface would get the widget base's
        // answer, even though this class implements it.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        // The role stays EditableText while the state marks the text read-only and not editable;
        // multiLine and selectableText are set on every call, whatever the base state holds.
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.editable = false;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        // Value is the whole text read through text(int, int), so its paragraph and line
        // separators come out as '\n' here too.
        if (t == QAccessible::Value)
            return text(0, characterCount());
        return QAccessibleWidget::text(t);
    }

    // The caret and the selection are the widget's own: what the reader sets shows on screen.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const QTextCursor cursor = edit()->textCursor();
        // A QTextCursor holds at most one selection, so only index 0 can exist; any other index
        // reports the empty range 0..0.
        if (selectionIndex != 0 || !cursor.hasSelection())
            return;
        *startOffset = cursor.selectionStart();
        *endOffset = cursor.selectionEnd();
    }
    int selectionCount() const override { return edit()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = edit()->textCursor();
        cursor.clearSelection();
        edit()->setTextCursor(cursor);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        // The anchor goes to startOffset and the caret to endOffset, so start > end gives a
        // backward selection with the caret at endOffset. Out-of-range offsets land on the nearest
        // end.
        QTextCursor cursor = edit()->textCursor();
        cursor.setPosition(clamped(startOffset));
        cursor.setPosition(clamped(endOffset), QTextCursor::KeepAnchor);
        edit()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return edit()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = edit()->textCursor();
        cursor.setPosition(clamped(position));
        edit()->setTextCursor(cursor);
    }

    QString text(int startOffset, int endOffset) const override
    {
        // A fresh cursor on the document, so reading text never moves the caret or the selection
        // the user sees.
        QTextCursor cursor(document());
        cursor.setPosition(clamped(startOffset));
        cursor.setPosition(clamped(endOffset), QTextCursor::KeepAnchor);
        // The document's paragraph and line separators are line breaks to everyone else.
        QString text = cursor.selectedText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        text.replace(QChar::LineSeparator, QLatin1Char('\n'));
        return text;
    }
    // A QTextDocument always counts one more character than its text holds, so one is subtracted;
    // an empty document gives 0.
    int characterCount() const override { return document()->characterCount() - 1; }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        // For word, character and other non-line units, the offset is first passed through
        // TextUnitOffset::forUnitAt over the whole text, then Qt's default lookup runs on it.
        if (boundary != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textAtOffset(
                TextUnitOffset::forUnitAt(text(0, characterCount()), offset, boundary), boundary, startOffset, endOffset);
        if (!lineAround(offset, startOffset, endOffset))
            return QString();
        return text(*startOffset, *endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        if (boundary != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textBeforeOffset(offset, boundary, startOffset, endOffset);
        int start = 0;
        int end = 0;
        // The previous line is the one holding start - 1. With lines [0,10) and [10,20), offset 15
        // gives start 10, so the line holding 9 gives [0,10). Start 0 means the first line: -1, -1
        // and no text.
        if (!lineAround(offset, &start, &end) || start == 0 || !lineAround(start - 1, startOffset, endOffset)) {
            *startOffset = *endOffset = -1;
            return QString();
        }
        return text(*startOffset, *endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        if (boundary != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textAfterOffset(offset, boundary, startOffset, endOffset);
        int start = 0;
        int end = 0;
        // The next line begins where this one ends. With lines [0,10) and [10,20), offset 5 gives
        // end 10, so the line holding 10 gives [10,20). An end at characterCount() means the last
        // line: -1, -1 and no text.
        if (!lineAround(offset, &start, &end) || end >= characterCount() || !lineAround(end, startOffset, endOffset)) {
            *startOffset = *endOffset = -1;
            return QString();
        }
        return text(*startOffset, *endOffset);
    }

    QRect characterRect(int offset) const override
    {
        QTextCursor cursor(document());
        cursor.setPosition(clamped(offset));
        // cursorRect gives the caret's thin rectangle at the offset. It is widened to the
        // character's advance in the widget font, except for a line break or past the end, then
        // moved to screen coordinates, which is what readers use.
        QRect rect = edit()->cursorRect(cursor);
        const QString character = text(clamped(offset), clamped(offset + 1));
        if (!character.isEmpty() && character != QLatin1String("\n"))
            rect.setWidth(QFontMetrics(edit()->font()).horizontalAdvance(character));
        rect.moveTopLeft(edit()->viewport()->mapToGlobal(rect.topLeft()));
        return rect;
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        // The point arrives in screen coordinates; a point outside the viewport answers -1.
        const QPoint local = edit()->viewport()->mapFromGlobal(point);
        if (!edit()->viewport()->rect().contains(local))
            return -1;
        return edit()->cursorForPosition(local).position();
    }

    // The whole text is always shown: there is nothing to scroll to inside it.
    void scrollToSubstring(int, int) override {}
    // There are no text attributes: the whole text is reported as one run with none.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        Q_UNUSED(offset);
        return QString();
    }

private:
    MessageText *edit() const { return static_cast<MessageText *>(widget()); }
    QTextDocument *document() const { return edit()->document(); }
    // Clamps to 0..characterCount(), so the position just after the last character is allowed.
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }

    // The drawn line that holds `offset`, with the break that ends it, so that the lines
    // one after the other are the whole text.
    bool lineAround(int offset, int *startOffset, int *endOffset) const
    {
        // Offsets equal to the count are accepted, so the caret after the last character still has
        // a line.
        const int count = characterCount();
        if (offset < 0 || offset > count)
            return false;
        // Laid out at the width it is drawn at, if it was not yet.
        document()->size();
        const QTextBlock block = document()->findBlock(offset);
        if (!block.isValid())
            return false;
        const QTextLayout *layout = block.layout();
        // lineForTextPosition wants a position inside the block, hence the subtraction of
        // block.position().
        const QTextLine line = layout ? layout->lineForTextPosition(offset - block.position()) : QTextLine();
        // A block without a valid line counts as one line, separator included.
        if (!line.isValid()) {
            *startOffset = block.position();
            *endOffset = block.position() + block.length();
        } else {
            *startOffset = block.position() + line.textStart();
            *endOffset = *startOffset + line.textLength();
            // The block's last line is stretched to the block end, so it takes in the separator.
            // For a block at 0 of length 21 with lines [0,12) and [12,20), the last line becomes
            // [12,21), then the min below caps it at 20.
            if (line.lineNumber() == layout->lineCount() - 1)
                *endOffset = block.position() + block.length();
        }
        *endOffset = std::min(*endOffset, count);
        return true;
    }
};

// Qt offers every object to each installed factory with its class name. Only this exact name is
// answered, and qobject_cast confirms the type; nullptr lets other factories or the default
// handling take the object.
QAccessibleInterface *messageTextFactory(const QString &key, QObject *object)
{
    if (key != QLatin1String("vantrel::MessageText"))
        return nullptr;
    if (auto *text = qobject_cast<MessageText *>(object))
        return new MessageTextInterface(text);
    return nullptr;
}

} // namespace

void MessageTextAccessible::installFactory()
{
    // A function-local static runs the registration only once, so repeated calls never install the
    // factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(&messageTextFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace vantrel
