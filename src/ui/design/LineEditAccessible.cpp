#include "ui/design/LineEditAccessible.h"

#include "ui/design/TextUnits.h"

#include <QAccessibleWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

// The text of one line edit as a reader gets it, for the field itself and for a date field whose
// text is its line edit's. A field that hides what is typed offers its mask, never its text: the
// same count of characters, so that the caret, the selection and every offset keep their places.
class FieldText : public QAccessibleWidget, public QAccessibleTextInterface, public QAccessibleEditableTextInterface
{
public:
    FieldText(QWidget *widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Text ---------------------------------------------------------------------------------
    QString text(int startOffset, int endOffset) const override
    {
        const QString whole = offered();
        const int length = int(whole.size());
        if (endOffset == -1)
            endOffset = length;
        startOffset = std::clamp(startOffset, 0, length);
        endOffset = std::clamp(endOffset, startOffset, length);
        return whole.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(offered().size()); }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const override
    {
        return TextUnits::reply(TextUnits(offered()).at(offset, boundary), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const override
    {
        return TextUnits::reply(TextUnits(offered()).before(offset, boundary), startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const override
    {
        return TextUnits::reply(TextUnits(offered()).after(offset, boundary), startOffset, endOffset);
    }

    int cursorPosition() const override { return field() ? field()->cursorPosition() : 0; }
    void setCursorPosition(int position) override
    {
        if (QLineEdit *edit = field())
            edit->setCursorPosition(clamped(position));
    }
    int selectionCount() const override { return field() && field()->hasSelectedText() ? 1 : 0; }
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && selectionCount() == 1) {
            *startOffset = field()->selectionStart();
            *endOffset = field()->selectionEnd();
        }
    }
    // A line edit has one selection: adding one replaces it.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0 && field())
            field()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0 || !field())
            return;
        const int start = clamped(startOffset);
        field()->setSelection(start, clamped(endOffset) - start);
    }

    // Where the character is drawn on the screen, for a magnifier or a reader's mouse review:
    // measured along the drawn line, from where the field shows its caret.
    QRect characterRect(int offset) const override
    {
        QLineEdit *edit = field();
        const TextUnit character = TextUnits(offered()).at(offset, QAccessible::CharBoundary);
        if (!edit || character.text.isEmpty())
            return QRect();
        QString drawn = edit->displayText();
        if (drawn.size() != characterCount())
            drawn = offered();
        QTextLayout layout(drawn, edit->font());
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        // The caret's rectangle may be drawn wider than the caret: its middle is where it stands.
        const QRectF caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
        const qreal origin = caret.center().x() - line.cursorToX(edit->cursorPosition());
        const qreal from = line.cursorToX(character.start);
        const qreal to = line.cursorToX(character.end);
        const int left = int(std::floor(origin + std::min(from, to)));
        const int right = int(std::ceil(origin + std::max(from, to)));
        return QRect(edit->mapToGlobal(QPoint(left, int(caret.top()))), QSize(std::max(1, right - left), int(std::ceil(caret.height()))));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        QLineEdit *edit = field();
        if (!edit)
            return -1;
        const QPoint local = edit->mapFromGlobal(point);
        return edit->rect().contains(local) ? edit->cursorPositionAt(local) : -1;
    }
    // The line scrolls only to show the caret: the caret goes to the end, then the start.
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        if (QLineEdit *edit = field()) {
            edit->setCursorPosition(clamped(endIndex));
            edit->setCursorPosition(clamped(startIndex));
        }
    }
    // A field's text is all in one style: one run, the whole text, with no attributes. (A run that
    // stops at the offset asked about has a reader put the line together without its last
    // character: "Fix Gramma".)
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

    // Editable text: the user's own editing, as if typed, so the field's validator, its length
    // and its read-only state hold for a reader's edits too.
    void deleteText(int startOffset, int endOffset) override { edit(startOffset, endOffset, QString()); }
    void insertText(int offset, const QString &text) override { edit(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override { edit(startOffset, endOffset, text); }

protected:
    virtual QLineEdit *field() const = 0;

    // What the field offers a reader as its text.
    QString offered() const
    {
        const QLineEdit *edit = field();
        if (!edit)
            return QString();
        return edit->echoMode() == QLineEdit::Normal ? edit->text() : TextUnits::masked(edit->text().size());
    }
    bool hidesText() const { return field() && field()->echoMode() != QLineEdit::Normal; }
    // The whole text replaced, as a reader's new value.
    void replaceAll(const QString &text)
    {
        edit(0, int(field() ? field()->text().size() : 0), text);
    }

private:
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }
    void edit(int startOffset, int endOffset, const QString &text)
    {
        QLineEdit *edit = field();
        if (!edit || edit->isReadOnly())
            return;
        const int start = clamped(startOffset);
        const int end = std::max(start, clamped(endOffset));
        edit->setSelection(start, end - start);
        if (text.isEmpty() && end > start)
            edit->del();
        else
            edit->insert(text);
    }
};

// A one-line text field: editable text, named by its label, described by its placeholder when it
// has no description of its own.
class LineEditInterface : public FieldText
{
public:
    explicit LineEditInterface(QLineEdit *edit)
        : FieldText(edit, QAccessible::EditableText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return offered();
        QString text = QAccessibleWidget::text(t);
        if (text.isEmpty() && t == QAccessible::Description)
            text = field()->placeholderText();
        return text;
    }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t == QAccessible::Value)
            replaceAll(text);
        else
            QAccessibleWidget::setText(t, text);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = field()->isReadOnly();
        state.editable = !state.readOnly;
        state.passwordEdit = hidesText();
        state.selectableText = true;
        return state;
    }

protected:
    QLineEdit *field() const override { return static_cast<QLineEdit *>(widget()); }
};

// A date field: a spin box whose value is the date its text shows. Its text, caret and selection
// are its line edit's. It offers no numeric value: a date is not one, and a reader says the text.
class DateEditInterface : public FieldText
{
public:
    explicit DateEditInterface(QDateEdit *box)
        : FieldText(box, QAccessible::SpinBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return offered();
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t == QAccessible::Value)
            replaceAll(text);
        else
            QAccessibleWidget::setText(t, text);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = static_cast<QDateEdit *>(widget())->isReadOnly();
        state.editable = !state.readOnly;
        state.selectableText = true;
        return state;
    }

protected:
    QLineEdit *field() const override { return widget()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly); }
};

QAccessibleInterface *lineEditFactory(const QString &key, QObject *object)
{
    if (key == QLatin1String("QLineEdit")) {
        if (auto *edit = qobject_cast<QLineEdit *>(object))
            return new LineEditInterface(edit);
    } else if (key == QLatin1String("QDateEdit")) {
        if (auto *box = qobject_cast<QDateEdit *>(object))
            return new DateEditInterface(box);
    }
    return nullptr;
}

} // namespace

void LineEditAccessible::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(&lineEditFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QLineEdit *LineEditAccessible::newLineEdit(QWidget *parent)
{
    installFactory();
    return new QLineEdit(parent);
}

QDateEdit *LineEditAccessible::newDateEdit(QWidget *parent)
{
    installFactory();
    return new QDateEdit(parent);
}

} // namespace vantrel
