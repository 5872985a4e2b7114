#include "ui/design/LineEditAccessible.h"

#include "ui/design/TextUnits.h"

#include <QAccessibleWidget>
#include <QDateEdit>
#include <QEvent>
#include <QFont>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace vantrel {

namespace {

// Where each place of a one-line text lies along its line, in the field's font. Measuring a place
// on one layout of the whole line costs the length of the line before it (of the whole run of one
// script, for a password's mask), and a reader asks about every character of a range in turn; so
// the text is laid out once in pieces of a few hundred characters, each a layout of its own, set
// one after the other, and a place is measured in its own piece. (A run of right-to-left text
// longer than a piece is placed piece by piece, and the letters either side of a break are not
// kerned; a field of one piece is laid out as it is drawn.)
class LinePlaces
{
public:
    LinePlaces(const QString &text, const QFont &font)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
        QHash<QString, std::shared_ptr<QTextLayout>> laidOut;
        const int length = int(text.size());
        qreal along = 0;
        for (int start = 0; start < length || start == 0;) {
            // A piece ends between two characters.
            int end = std::min(length, start + pieceLength);
            characters.setPosition(end);
            if (end < length && !characters.isAtBoundary())
                end = std::max(int(characters.toNextBoundary()), end);
            // Pieces alike (a password's mask is all one character) are laid out once.
            const QString piece = text.mid(start, end - start);
            std::shared_ptr<QTextLayout> &layout = laidOut[piece];
            if (!layout) {
                layout = std::make_shared<QTextLayout>(piece, font);
                layout->setTextOption(option);
                layout->beginLayout();
                layout->createLine();
                layout->endLayout();
            }
            const QTextLine line = layout->lineAt(0);
            m_starts << start;
            m_x << along;
            along += line.isValid() ? line.naturalTextWidth() : 0;
            m_pieces.push_back(layout);
            if (end <= start)
                break;
            start = end;
        }
    }

    // Where the caret stands before `position`, from the line's start.
    qreal x(int position) const
    {
        const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), position);
        const int piece = std::max(0, int(after - m_starts.begin()) - 1);
        const QTextLine line = m_pieces.at(piece)->lineAt(0);
        return m_x.at(piece) + (line.isValid() ? line.cursorToX(position - m_starts.at(piece)) : 0);
    }

private:
    static constexpr int pieceLength = 256;

    std::vector<std::shared_ptr<QTextLayout>> m_pieces;
    QList<int> m_starts;
    QList<qreal> m_x;
};

// Counts how many times a widget was drawn.
class DrawCount : public QObject
{
public:
    explicit DrawCount(QWidget *widget) { widget->installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_count;
        return QObject::eventFilter(watched, event);
    }

private:
    int m_count = 0;
};

// The text of one line edit as a reader gets it, for the field itself and for a date field whose
// text is its line edit's. A field that hides what is typed offers its mask, never its text: the
// same count of characters, so that the caret, the selection and every offset keep their places.
// Offsets are the bus's, in code points; the field's own are turned into them and back.
class FieldText : public QAccessibleWidget, public QAccessibleTextInterface, public QAccessibleEditableTextInterface
{
public:
    FieldText(QWidget *widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {
    }
    ~FieldText() override = default;
    FieldText(const FieldText &) = delete;
    FieldText &operator=(const FieldText &) = delete;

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
        const QString &whole = units().text();
        const int length = int(whole.size());
        if (endOffset == -1)
            endOffset = length;
        startOffset = std::clamp(units().toUnits(startOffset), 0, length);
        endOffset = units().toUnits(endOffset);
        endOffset = std::clamp(endOffset, startOffset, length);
        return whole.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return units().toCodePoints(unitCount()); }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const override
    {
        const TextUnits &text = units();
        return TextUnits::reply(text.inCodePoints(text.at(text.toUnits(offset), boundary)), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const override
    {
        const TextUnits &text = units();
        return TextUnits::reply(text.inCodePoints(text.before(text.toUnits(offset), boundary)), startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset, int *endOffset) const override
    {
        const TextUnits &text = units();
        return TextUnits::reply(text.inCodePoints(text.after(text.toUnits(offset), boundary)), startOffset, endOffset);
    }

    int cursorPosition() const override { return field() ? units().toCodePoints(field()->cursorPosition()) : 0; }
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
            *startOffset = units().toCodePoints(field()->selectionStart());
            *endOffset = units().toCodePoints(field()->selectionEnd());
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
    QRect characterRect(int offset) const override { return rectAt(units().toUnits(offset)); }
    // The character drawn under the point: the field's nearest caret place, or the character
    // just before it where the point lies on that one (on its right half).
    int offsetAtPoint(const QPoint &point) const override
    {
        QLineEdit *edit = field();
        if (!edit)
            return -1;
        const QPoint local = edit->mapFromGlobal(point);
        if (!edit->rect().contains(local))
            return -1;
        const int nearest = edit->cursorPositionAt(local);
        const TextUnit before = units().before(nearest, QAccessible::CharBoundary);
        const auto covers = [&](const TextUnit &character) {
            const QRect rect = rectAt(character.start);
            return character.exists() && rect.left() <= point.x() && point.x() <= rect.right();
        };
        if (!covers(units().at(nearest, QAccessible::CharBoundary)) && covers(before))
            return units().toCodePoints(before.start);
        return units().toCodePoints(nearest);
    }
    // (Its place, in the field's own offsets.)
    QRect rectAt(int offset) const
    {
        QLineEdit *edit = field();
        const TextUnit character = units().at(offset, QAccessible::CharBoundary);
        if (!edit || character.text.isEmpty())
            return QRect();
        const LinePlaces &places = drawnPlaces();
        const QRectF caret = caretPlace();
        const qreal origin = m_origin;
        const qreal from = places.x(character.start);
        const qreal to = places.x(character.end);
        const int left = int(std::floor(origin + std::min(from, to)));
        const int right = int(std::ceil(origin + std::max(from, to)));
        return QRect(edit->mapToGlobal(QPoint(left, int(caret.top()))), QSize(std::max(1, right - left), int(std::ceil(caret.height()))));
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
    void insertText(int offset, const QString &text) override
    {
        const QString whole = TextUnits::insertable(text);
        if (!whole.isEmpty())
            edit(offset, offset, whole);
    }
    void replaceText(int startOffset, int endOffset, const QString &text) override { edit(startOffset, endOffset, text); }

protected:
    virtual QLineEdit *field() const = 0;

    // What the field offers a reader as its text, and its pieces: kept while the field's text
    // and its echo mode stay the same. The field's text is the field's own copy, shared with the
    // one kept here: a change of it (signalled or not, as a date field changes its line edit's
    // text) makes a copy of its own, so the same copy means the same text.
    const TextUnits &units() const
    {
        QLineEdit *edit = field();
        if (edit != m_watched) {
            m_watched = edit;
            m_drawn = edit ? std::make_unique<DrawCount>(edit) : nullptr;
        }
        const bool hides = edit && edit->echoMode() != QLineEdit::Normal;
        const QString text = edit ? edit->text() : QString();
        if (text.constData() != m_source.constData() || text.size() != m_source.size() || hides != m_unitsHide) {
            m_units = TextUnits(hides ? TextUnits::masked(text.size()) : text);
            m_source = text;
            m_unitsHide = hides;
            ++m_revision;
        }
        return m_units;
    }
    QString offered() const { return units().text(); }
    bool hidesText() const { return field() && field()->echoMode() != QLineEdit::Normal; }
    // The whole text replaced, as a reader's new value.
    void replaceAll(const QString &text)
    {
        edit(0, characterCount(), text);
    }

private:
    // The places along the line as drawn: the field's shown text, or its offered one where the
    // two differ in length.
    const LinePlaces &drawnPlaces() const
    {
        QLineEdit *edit = field();
        units(); // the text they are the places of
        if (!m_places || m_placesRevision != m_revision || m_placesFont != edit->font()) {
            QString drawn = edit->displayText();
            if (drawn.size() != unitCount())
                drawn = offered();
            m_places = std::make_unique<LinePlaces>(drawn, edit->font());
            ++m_placesMade;
            m_placesRevision = m_revision;
            m_placesFont = edit->font();
        }
        return *m_places;
    }
    // Where the field draws its caret, and where along the line its text starts: measured again
    // only when the field was drawn again (it scrolls its line as it draws it), or its caret, size
    // or text changed (the field measures its caret from the line's start).
    QRectF caretPlace() const
    {
        QLineEdit *edit = field();
        const LinePlaces &places = drawnPlaces();
        const int position = edit->cursorPosition();
        const int drawn = m_drawn ? m_drawn->count() : 0;
        if (m_caretOf != m_placesMade || m_caretPosition != position || m_caretSize != edit->size()
            || m_caretAlignment != edit->alignment() || m_caretDrawn != drawn) {
            m_caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
            // The caret's rectangle may be drawn wider than the caret: its middle is where it stands.
            m_origin = m_caret.center().x() - places.x(position);
            m_caretOf = m_placesMade;
            m_caretPosition = position;
            m_caretSize = edit->size();
            m_caretAlignment = edit->alignment();
            m_caretDrawn = drawn;
        }
        return m_caret;
    }
    int unitCount() const { return int(units().text().size()); }
    // A bus offset as the field's own, inside the text.
    int clamped(int offset) const { return std::clamp(units().toUnits(offset), 0, unitCount()); }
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

    mutable QPointer<QLineEdit> m_watched;
    mutable QString m_source; // the field's text the units are of
    mutable int m_revision = 0; // how many times the units were made
    mutable TextUnits m_units;
    mutable bool m_unitsHide = false;
    mutable std::unique_ptr<LinePlaces> m_places;
    mutable int m_placesRevision = -1;
    mutable QFont m_placesFont;
    mutable QRectF m_caret;
    mutable qreal m_origin = 0;
    mutable int m_placesMade = 0; // how many times the places were measured
    mutable int m_caretOf = -1;
    mutable int m_caretPosition = -1;
    mutable QSize m_caretSize;
    mutable Qt::Alignment m_caretAlignment;
    mutable int m_caretDrawn = -1;
    mutable std::unique_ptr<DrawCount> m_drawn;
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
// are its line edit's. It offers a value, so that each step of the arrows (a day, a month, a year)
// reaches readers as a change of it (Qt's bridge forwards a value's change only from a control that
// has one). The value is the date as the number yyyymmdd: a reader says the field's text, but
// takes a change whose number equals the last one's for no change and says nothing (Orca does),
// so every date has a number of its own, in the date's order.
class DateEditInterface : public FieldText, public QAccessibleValueInterface
{
public:
    explicit DateEditInterface(QDateEdit *box)
        : FieldText(box, QAccessible::SpinBox)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return FieldText::interface_cast(type);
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
        state.readOnly = box()->isReadOnly();
        state.editable = !state.readOnly;
        state.selectableText = true;
        return state;
    }

    // Value ---------------------------------------------------------------------------------
    QVariant currentValue() const override { return number(box()->date()); }
    // A number that is no date changes nothing; a date outside the field's range is brought into
    // it, as typing one is.
    void setCurrentValue(const QVariant &value) override
    {
        bool isNumber = false;
        const qint64 given = value.toLongLong(&isNumber);
        const QDate date(int(given / 10000), int(given / 100 % 100), int(given % 100));
        if (isNumber && date.isValid() && !box()->isReadOnly())
            box()->setDate(date);
    }
    QVariant maximumValue() const override { return number(box()->maximumDate()); }
    QVariant minimumValue() const override { return number(box()->minimumDate()); }
    // From one number to the next is a day, or a month's or a year's turn: no step fits them all.
    QVariant minimumStepSize() const override { return QVariant(); }

protected:
    QLineEdit *field() const override { return widget()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly); }

private:
    QDateEdit *box() const { return static_cast<QDateEdit *>(widget()); }
    static QVariant number(QDate date) { return double(date.year()) * 10000 + date.month() * 100 + date.day(); }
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
