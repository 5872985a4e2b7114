#include "ui/design/LineEditAccessible.h"

#include "ui/design/TextUnitOffset.h"

#include <QAbstractSpinBox>
#include <QAccessibleWidget>
#include <QDateEdit>
#include <QFontMetrics>
#include <QLineEdit>
#include <QValidator>

namespace vantrel {

namespace {

class LineEditInterface : public QAccessibleWidget, public QAccessibleTextInterface, public QAccessibleEditableTextInterface
{
public:
    explicit LineEditInterface(QLineEdit *edit)
        : QAccessibleWidget(edit, QAccessible::EditableText)
    {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // A hidden text's value is one mark a character, as the field draws it (none without echo).
    QString text(QAccessible::Text t) const override
    {
        QString value;
        if (t == QAccessible::Value) {
            if (shows())
                value = edit()->text();
            else if (edit()->echoMode() != QLineEdit::NoEcho)
                value = QString(edit()->text().size(), QLatin1Char('*'));
        }
        if (value.isEmpty())
            value = QAccessibleWidget::text(t);
        if (value.isEmpty() && t == QAccessible::Description)
            value = edit()->placeholderText();
        return value;
    }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        QString value = text;
        int position = 0;
        if (edit()->validator() && edit()->validator()->validate(value, position) != QValidator::Acceptable)
            return;
        edit()->setText(value);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.readOnly = edit()->isReadOnly();
        state.passwordEdit = !shows();
        state.selectableText = true;
        return state;
    }

    // Text ---------------------------------------------------------------------------------
    QString text(int startOffset, int endOffset) const override
    {
        if (startOffset > endOffset || !shows())
            return QString();
        return edit()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(edit()->text().size()); }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !edit()->hasSelectedText())
            return;
        *startOffset = edit()->selectionStart();
        *endOffset = edit()->selectionEnd();
    }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            edit()->setSelection(startOffset, endOffset - startOffset);
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const override
    {
        if (!shows())
            return nothing(startOffset, endOffset);
        return QAccessibleTextInterface::textBeforeOffset(atCaret(offset), boundary, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const override
    {
        if (!shows())
            return nothing(startOffset, endOffset);
        return QAccessibleTextInterface::textAfterOffset(atCaret(offset), boundary, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const override
    {
        if (!shows())
            return nothing(startOffset, endOffset);
        const int asked = TextUnitOffset::forUnitAt(edit()->text(), atCaret(offset), boundary);
        return QAccessibleTextInterface::textAtOffset(asked, boundary, startOffset, endOffset);
    }

    // Where the character is drawn, on the screen, for a magnifier or a reader's mouse review.
    QRect characterRect(int offset) const override
    {
        const QString character = text(offset, offset + 1);
        if (character.isEmpty())
            return QRect();
        const QFontMetrics metrics(edit()->font());
        const QMargins margins = edit()->textMargins();
        QRect rect(margins.left() + metrics.horizontalAdvance(edit()->text().left(offset)), margins.top(),
                   metrics.horizontalAdvance(character), metrics.height());
        rect.moveTo(edit()->mapToGlobal(rect.topLeft()));
        return rect;
    }
    int offsetAtPoint(const QPoint &point) const override { return edit()->cursorPositionAt(edit()->mapFromGlobal(point)); }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        edit()->setCursorPosition(endIndex);
        edit()->setCursorPosition(startIndex);
    }
    // A line edit's text is all in one style: one run of no attributes, the whole text. (Qt's
    // own answer, an empty run at the offset, has a reader put the line together from runs that
    // stop short of the last character: "Fix Gramma".)
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

    // Editable text ------------------------------------------------------------------------
    void deleteText(int startOffset, int endOffset) override
    {
        edit()->setText(edit()->text().remove(startOffset, endOffset - startOffset));
    }
    void insertText(int offset, const QString &text) override { edit()->setText(edit()->text().insert(offset, text)); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        edit()->setText(edit()->text().replace(startOffset, endOffset - startOffset, text));
    }

private:
    QLineEdit *edit() const { return static_cast<QLineEdit *>(widget()); }
    bool shows() const { return edit()->echoMode() == QLineEdit::Normal; }
    // Qt's way of asking at the caret.
    int atCaret(int offset) const { return offset == -2 ? cursorPosition() : offset; }
    static QString nothing(int *startOffset, int *endOffset)
    {
        *startOffset = *endOffset = -1;
        return QString();
    }
};

// A spin box (a date field) as Qt shows it, its value and the text of its line edit, whose
// questions the line edit's own interface answers (Qt's would ask one of its own making, which
// never answers at the end).
class SpinBoxInterface : public QAccessibleWidget,
                         public QAccessibleValueInterface,
                         public QAccessibleTextInterface,
                         public QAccessibleEditableTextInterface
{
public:
    explicit SpinBoxInterface(QAbstractSpinBox *box)
        : QAccessibleWidget(box, QAccessible::SpinBox)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->text();
        return QAccessibleWidget::text(t);
    }

    // Value, as the box's own properties give it.
    QVariant currentValue() const override { return box()->property("value"); }
    void setCurrentValue(const QVariant &value) override { box()->setProperty("value", value); }
    QVariant maximumValue() const override { return box()->property("maximum"); }
    QVariant minimumValue() const override { return box()->property("minimum"); }
    QVariant minimumStepSize() const override { return box()->property("stepSize"); }

    // Text: the line edit's.
    QString text(int startOffset, int endOffset) const override { return field() ? field()->text(startOffset, endOffset) : QString(); }
    int characterCount() const override { return field() ? field()->characterCount() : 0; }
    int cursorPosition() const override { return field() ? field()->cursorPosition() : 0; }
    void setCursorPosition(int position) override
    {
        if (field())
            field()->setCursorPosition(position);
    }
    int selectionCount() const override { return field() ? field()->selectionCount() : 0; }
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (field())
            field()->selection(selectionIndex, startOffset, endOffset);
    }
    void addSelection(int startOffset, int endOffset) override
    {
        if (field())
            field()->addSelection(startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (field())
            field()->removeSelection(selectionIndex);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (field())
            field()->setSelection(selectionIndex, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = -1;
        return field() ? field()->textBeforeOffset(offset, boundary, startOffset, endOffset) : QString();
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = -1;
        return field() ? field()->textAfterOffset(offset, boundary, startOffset, endOffset) : QString();
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = -1;
        return field() ? field()->textAtOffset(offset, boundary, startOffset, endOffset) : QString();
    }
    QRect characterRect(int offset) const override { return field() ? field()->characterRect(offset) : QRect(); }
    int offsetAtPoint(const QPoint &point) const override { return field() ? field()->offsetAtPoint(point) : -1; }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        if (field())
            field()->scrollToSubstring(startIndex, endIndex);
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return field() ? field()->attributes(offset, startOffset, endOffset) : QString();
    }

    void deleteText(int startOffset, int endOffset) override
    {
        if (QAccessibleEditableTextInterface *edit = editable())
            edit->deleteText(startOffset, endOffset);
    }
    void insertText(int offset, const QString &text) override
    {
        if (QAccessibleEditableTextInterface *edit = editable())
            edit->insertText(offset, text);
    }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        if (QAccessibleEditableTextInterface *edit = editable())
            edit->replaceText(startOffset, endOffset, text);
    }

private:
    QAbstractSpinBox *box() const { return static_cast<QAbstractSpinBox *>(widget()); }
    QAccessibleInterface *lineEdit() const
    {
        auto *edit = box()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
        return edit ? QAccessible::queryAccessibleInterface(edit) : nullptr;
    }
    QAccessibleTextInterface *field() const
    {
        QAccessibleInterface *edit = lineEdit();
        return edit ? edit->textInterface() : nullptr;
    }
    QAccessibleEditableTextInterface *editable() const
    {
        QAccessibleInterface *edit = lineEdit();
        return edit ? edit->editableTextInterface() : nullptr;
    }
};

QAccessibleInterface *lineEditFactory(const QString &key, QObject *object)
{
    if (key == QLatin1String("QLineEdit")) {
        if (auto *edit = qobject_cast<QLineEdit *>(object))
            return new LineEditInterface(edit);
    } else if (key == QLatin1String("QDateEdit")) {
        if (auto *box = qobject_cast<QDateEdit *>(object))
            return new SpinBoxInterface(box);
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
