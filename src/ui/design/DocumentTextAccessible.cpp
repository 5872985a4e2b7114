#include "ui/design/DocumentTextAccessible.h"

#include "ui/design/MessageText.h"
#include "ui/design/TextUnits.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

// Where a reader moved the caret, the text shows it: a message's text inside the page around
// it, a field inside its own scrolling.
void showCaret(QTextEdit *edit)
{
    if (auto *message = qobject_cast<MessageText *>(edit))
        message->showCaret();
    else
        edit->ensureCursorVisible();
}

void showCaret(QPlainTextEdit *edit)
{
    edit->ensureCursorVisible();
}

// One text of several lines, as either of Qt's multi-line editors holds it.
template <typename Edit>
class DocumentText : public QAccessibleWidget, public QAccessibleTextInterface, public QAccessibleEditableTextInterface
{
public:
    // `editable`: whether the bus may change the text (still never while the text is read-only).
    DocumentText(Edit *edit, bool editable)
        : QAccessibleWidget(edit, QAccessible::EditableText)
        , m_editable(editable)
    {
    }
    ~DocumentText() override { QObject::disconnect(m_watch); }
    DocumentText(const DocumentText &) = delete;
    DocumentText &operator=(const DocumentText &) = delete;

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface && m_editable)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = !m_editable || edit()->isReadOnly();
        state.editable = !state.readOnly;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return whole();
        QString text = QAccessibleWidget::text(t);
        if (text.isEmpty() && t == QAccessible::Description)
            text = edit()->placeholderText();
        return text;
    }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t == QAccessible::Value)
            change(0, characterCount(), text);
        else
            QAccessibleWidget::setText(t, text);
    }

    // Text ---------------------------------------------------------------------------------
    // (Offsets are the bus's, in code points; the document's own are turned into them and back.)
    QString text(int startOffset, int endOffset) const override
    {
        if (endOffset == -1)
            endOffset = characterCount();
        const int start = clamped(startOffset);
        return units().text().mid(start, std::max(start, clamped(endOffset)) - start);
    }
    int characterCount() const override { return units().toCodePoints(unitCount()); }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const override
    {
        const TextUnits text = units(boundary);
        return TextUnits::reply(text.inCodePoints(text.at(text.toUnits(offset), boundary)), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const override
    {
        const TextUnits text = units(boundary);
        return TextUnits::reply(text.inCodePoints(text.before(text.toUnits(offset), boundary)), startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const override
    {
        const TextUnits text = units(boundary);
        return TextUnits::reply(text.inCodePoints(text.after(text.toUnits(offset), boundary)), startOffset, endOffset);
    }

    // The caret and the selection are the widget's own: what the reader sets shows on screen.
    int cursorPosition() const override { return units().toCodePoints(edit()->textCursor().position()); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = edit()->textCursor();
        cursor.setPosition(clamped(position));
        edit()->setTextCursor(cursor);
        showCaret(edit());
    }
    int selectionCount() const override { return edit()->textCursor().hasSelection() ? 1 : 0; }
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const QTextCursor cursor = edit()->textCursor();
        if (selectionIndex != 0 || !cursor.hasSelection())
            return;
        *startOffset = units().toCodePoints(cursor.selectionStart());
        *endOffset = units().toCodePoints(cursor.selectionEnd());
    }
    // One selection: adding one replaces it.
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
        QTextCursor cursor = edit()->textCursor();
        cursor.setPosition(clamped(startOffset));
        cursor.setPosition(clamped(endOffset), QTextCursor::KeepAnchor);
        edit()->setTextCursor(cursor);
        showCaret(edit());
    }

    QRect characterRect(int offset) const override
    {
        const TextUnit character = units().at(units().toUnits(offset), QAccessible::CharBoundary);
        if (!character.exists())
            return QRect();
        QRect rect = placeOf(character);
        rect.moveTopLeft(edit()->viewport()->mapToGlobal(rect.topLeft()));
        return rect;
    }
    // The character drawn under the point: the text's nearest caret place, or the character just
    // before it where the point lies on that one (on its right half, or a right-to-left one's left).
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = edit()->viewport()->mapFromGlobal(point);
        if (!edit()->viewport()->rect().contains(local))
            return -1;
        const int nearest = edit()->cursorForPosition(local).position();
        const TextUnit before = units().before(nearest, QAccessible::CharBoundary);
        const auto covers = [&](const TextUnit &character) {
            if (!character.exists() || character.text.isEmpty())
                return false;
            const QRect rect = placeOf(character);
            return rect.left() <= local.x() && local.x() <= rect.right() && rect.top() <= local.y() && local.y() <= rect.bottom();
        };
        if (!covers(units().at(nearest, QAccessible::CharBoundary)) && covers(before))
            return units().toCodePoints(before.start);
        return units().toCodePoints(nearest);
    }
    // Shown by the caret, as a reader's caret moves show it: its end, then its start.
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        setCursorPosition(endIndex);
        setCursorPosition(startIndex);
    }
    // All in one style: one run, the whole text, with no attributes.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

    // Editable text ------------------------------------------------------------------------
    void deleteText(int startOffset, int endOffset) override { change(startOffset, endOffset, QString()); }
    void insertText(int offset, const QString &text) override
    {
        const QString whole = TextUnits::insertable(text);
        if (!whole.isEmpty())
            change(offset, offset, whole);
    }
    void replaceText(int startOffset, int endOffset, const QString &text) override { change(startOffset, endOffset, text); }

private:
    Edit *edit() const { return static_cast<Edit *>(widget()); }
    QTextDocument *document() const { return edit()->document(); }
    int unitCount() const { return document()->characterCount() - 1; }
    // A bus offset as the document's own, inside the text.
    int clamped(int offset) const { return std::clamp(units().toUnits(offset), 0, unitCount()); }
    QString whole() const { return units().text(); }

    // The text and its pieces, kept while the text stays the same.
    const TextUnits &units() const
    {
        // Any change of the text or of its format makes what was found of it stale: told by the
        // document itself (the text's own signals may be blocked while it is set), and by its
        // length (a change told to readers before the document signals it).
        if (m_unitsOf != document()) {
            QObject::disconnect(m_watch);
            m_watch = QObject::connect(document(), &QTextDocument::contentsChanged, edit(), [this] { ++m_revision; });
            ++m_revision;
        }
        if (m_unitsRevision != m_revision || m_unitsOf != document() || m_units.text().size() != unitCount()) {
            QTextCursor cursor(document());
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            // The document's paragraph and line separators are line breaks to everyone else.
            QString text = cursor.selectedText();
            text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
            text.replace(QChar::LineSeparator, QLatin1Char('\n'));
            m_units = TextUnits(text);
            m_unitsRevision = m_revision;
            m_unitsOf = document();
        }
        return m_units;
    }

    // The text's units; its lines are the drawn ones where its paragraphs are laid out.
    TextUnits units(QAccessible::TextBoundaryType boundary) const
    {
        if (boundary != QAccessible::LineBoundary)
            return units();
        QList<int> lineStarts;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout *layout = laidOut(block);
            const int lines = layout ? layout->lineCount() : 0;
            if (lines == 0)
                lineStarts << block.position();
            for (int line = 0; line < lines; ++line)
                lineStarts << block.position() + layout->lineAt(line).textStart();
        }
        return units().withLines(lineStarts);
    }

    // The block's layout at the width it is drawn at, laid out now if the view has not yet drawn
    // it: a plain text edit lays out only what it draws, a rich one the whole text at once.
    const QTextLayout *laidOut(const QTextBlock &block) const
    {
        if (auto *plain = qobject_cast<QPlainTextDocumentLayout *>(document()->documentLayout()))
            plain->ensureBlockLayout(block);
        else
            document()->documentLayout()->documentSize();
        return block.layout();
    }

    // Where the character is drawn, in the viewport: along its drawn line, from where a caret at
    // the line's start stands. A reader asks about every character of a range in turn, so the
    // line found last is kept while the text, its layout and its scrolling stay the same.
    QRect placeOf(const TextUnit &character) const
    {
        const QTextBlock block = document()->findBlock(character.start);
        const QTextLayout *layout = block.isValid() ? laidOut(block) : nullptr;
        const int inBlock = character.start - block.position();
        QTextCursor cursor(document());
        if (!layout || layout->lineCount() == 0) {
            cursor.setPosition(character.start);
            QRect rect = edit()->cursorRect(cursor);
            if (!character.text.isEmpty() && character.text != QLatin1String("\n"))
                rect.setWidth(QFontMetrics(edit()->font()).horizontalAdvance(character.text));
            return rect;
        }
        const LineKey key{m_revision, block.blockNumber(), edit()->horizontalScrollBar()->value(),
                          edit()->verticalScrollBar()->value(), edit()->viewport()->size(),
                          document()->documentLayout()->documentSize()};
        const bool onFoundLine = m_line.key == key && inBlock >= m_line.start
                                 && (inBlock < m_line.end || (inBlock == m_line.end && inBlock == block.length() - 1));
        if (!onFoundLine) {
            const QTextLine line = layout->lineForTextPosition(inBlock);
            if (!line.isValid()) {
                cursor.setPosition(character.start);
                return edit()->cursorRect(cursor);
            }
            cursor.setPosition(block.position() + line.textStart());
            m_line = {key, line.lineNumber(), line.textStart(), line.textStart() + line.textLength(),
                      edit()->cursorRect(cursor), line.cursorToX(line.textStart())};
        }
        const QTextLine line = layout->lineAt(m_line.number);
        const qreal from = line.cursorToX(inBlock);
        QRect rect = m_line.caretAtStart;
        rect.moveLeft(m_line.caretAtStart.left() + int(std::floor(from - m_line.xAtStart)));
        const int endInBlock = inBlock + int(character.text.size());
        if (!character.text.isEmpty() && character.text != QLatin1String("\n") && endInBlock <= m_line.end) {
            const qreal to = line.cursorToX(endInBlock);
            const int left = m_line.caretAtStart.left() + int(std::floor(std::min(from, to) - m_line.xAtStart));
            const int right = m_line.caretAtStart.left() + int(std::ceil(std::max(from, to) - m_line.xAtStart));
            rect.setLeft(left);
            rect.setWidth(std::max(1, right - left));
        }
        return rect;
    }

    void change(int startOffset, int endOffset, const QString &text)
    {
        if (!m_editable || edit()->isReadOnly())
            return;
        QTextCursor cursor = edit()->textCursor();
        cursor.setPosition(clamped(startOffset));
        cursor.setPosition(clamped(endOffset), QTextCursor::KeepAnchor);
        cursor.insertText(text);
        edit()->setTextCursor(cursor);
    }

    // What the line found last was found for: the text's revision, the block, the scrolling and
    // the layout's size.
    struct LineKey {
        int revision = -1;
        int block = -1;
        int scrolledX = 0;
        int scrolledY = 0;
        QSize viewport;
        QSizeF laidOut;
        bool operator==(const LineKey &) const = default;
    };
    struct FoundLine {
        LineKey key;
        int number = -1;
        int start = 0; // in the block
        int end = 0;
        QRect caretAtStart;
        qreal xAtStart = 0;
    };

    bool m_editable;
    mutable QMetaObject::Connection m_watch;
    mutable int m_revision = 0;
    mutable TextUnits m_units;
    mutable int m_unitsRevision = -1;
    mutable QPointer<QTextDocument> m_unitsOf;
    mutable FoundLine m_line;
};

QAccessibleInterface *documentTextFactory(const QString &key, QObject *object)
{
    if (key == QLatin1String("vantrel::MessageText")) {
        if (auto *message = qobject_cast<MessageText *>(object))
            return new DocumentText<QTextEdit>(message, false);
    } else if (key == QLatin1String("QPlainTextEdit")) {
        if (auto *edit = qobject_cast<QPlainTextEdit *>(object))
            return new DocumentText<QPlainTextEdit>(edit, true);
    } else if (key == QLatin1String("QTextEdit")) {
        if (auto *edit = qobject_cast<QTextEdit *>(object))
            return new DocumentText<QTextEdit>(edit, true);
    }
    return nullptr;
}

} // namespace

void DocumentTextAccessible::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(&documentTextFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QPlainTextEdit *DocumentTextAccessible::newPlainTextEdit(QWidget *parent)
{
    installFactory();
    return new QPlainTextEdit(parent);
}

} // namespace vantrel
