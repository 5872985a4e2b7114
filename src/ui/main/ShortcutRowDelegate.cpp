/*
 * Paints each shortcut row as a card and turns clicks on its three icon buttons into
 * buttonClicked. A card holds a zebra tint, a selection tint with a focus ring, a key pill, the
 * name, a prompt of up to two lines with an optional model line, an action pill and the buttons.
 * paint, buttonRect and buttonAt all take their geometry from rowRect and ShortcutColumns::in, so
 * a button is clicked exactly where it is drawn. An event filter on the viewport keeps the pointer
 * in m_mouse for hover shading, and editorEvent keeps m_pressed for the pressed shade. setCompact
 * switches the column layout and repaints.
 */
#include "ui/main/ShortcutRowDelegate.h"

#include "ui/design/IconButton.h"
#include "ui/design/Palette.h"
#include "ui/design/Radii.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/StatusPill.h"
#include "ui/design/TextFit.h"
#include "ui/design/TypeScale.h"
#include "ui/main/ShortcutTableModel.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

namespace vantrel {

namespace {

// Pixels between neighbouring buttons; buttonRect uses it for both the total width and each
// button's offset.
constexpr int buttonSpacing = 6;

Symbol symbolOf(ShortcutRowDelegate::Button button)
{
    switch (button) {
    case ShortcutRowDelegate::Button::Logs:
        return "list.bullet.clipboard"_sym;
    case ShortcutRowDelegate::Button::Edit:
        return "pencil"_sym;
    case ShortcutRowDelegate::Button::Delete:
        return "trash"_sym;
    }
    return {};
}

// Up to maxLines lines of text wrapped at width; the last one ends in an ellipsis when the
// text goes on. Returns the height used.
int drawWrapped(QPainter &p, const QRect &box, const QString &text, const QFont &font, int maxLines)
{
    // Newlines become spaces, so the prompt wraps as one paragraph.
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QFontMetrics fm(font);
    QTextLayout layout(flat, font);
    layout.beginLayout();
    int y = 0;
    int lines = 0;
    while (lines < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(box.width());
        // The last allowed line takes all the remaining text (mid with -1), and TextFit::fitted
        // then cuts it to the box width. Earlier lines take only what the layout put on them.
        const bool last = lines == maxLines - 1;
        const QString shown = flat.mid(line.textStart(), last ? -1 : line.textLength());
        const QString fitted = last ? TextFit::fitted(font, shown.trimmed(), box.width()) : shown;
        p.drawText(QRect(box.left(), box.top() + y, box.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, fitted);
        // Each line gets a box one font height tall, so the returned height is lines times
        // fm.height(). With maxLines 2 and a long prompt that is two font heights.
        y += fm.height();
        ++lines;
    }
    layout.endLayout();
    return y;
}

} // namespace

ShortcutRowDelegate::ShortcutRowDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view)
{
    // Mouse tracking makes the viewport send MouseMove with no button held. The event filter below
    // needs this to update m_mouse for hover shading.
    view->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
}

QAbstractItemView *ShortcutRowDelegate::view() const
{
    // qobject_cast, not a stored pointer: while the view is destroyed its viewport still sends
    // events, and the view is then no longer a QAbstractItemView.
    return qobject_cast<QAbstractItemView *>(parent());
}

void ShortcutRowDelegate::setCompact(bool compact)
{
    // An unchanged value causes no repaint.
    if (compact == m_compact)
        return;
    m_compact = compact;
    if (QAbstractItemView *v = view())
        v->viewport()->update();
}

QString ShortcutRowDelegate::toolTip(Button button)
{
    switch (button) {
    case Button::Logs:
        return tr("Logs: this shortcut's usage events");
    case Button::Edit:
        return tr("Edit shortcut");
    case Button::Delete:
        return tr("Delete shortcut");
    }
    return {};
}

QRect ShortcutRowDelegate::rowRect(const QRect &itemRect) const
{
    // The card is inset by rowInset on both sides, and rowSpacing is left free at the bottom as
    // the gap between cards. sizeHint adds the same rowSpacing to rowHeight.
    return itemRect.adjusted(rowInset, 0, -rowInset, -rowSpacing);
}

QRect ShortcutRowDelegate::buttonRect(const QRect &itemRect, Button button) const
{
    const ShortcutColumns columns = ShortcutColumns::in(rowRect(itemRect), m_compact);
    const int side = IconButton::side;
    // Right-aligned in the column: logs, edit, delete.
    const int index = button == Button::Logs ? 0 : button == Button::Edit ? 1 : 2;
    const int total = 3 * side + 2 * buttonSpacing;
    // The group is right-aligned. For a side of 24 the total is 3*24+2*6 = 84, so with the
    // column's right edge at 599, Logs starts at 516, Edit at 546 and Delete at 576, which ends at
    // 599.
    const int left = columns.actions.right() + 1 - total + index * (side + buttonSpacing);
    return QRect(left, columns.actions.center().y() - side / 2 + 1, side, side);
}

std::optional<ShortcutRowDelegate::Button> ShortcutRowDelegate::buttonAt(const QRect &itemRect, const QPoint &point) const
{
    // Gives the first button whose square contains the point, or nullopt between and outside the
    // buttons.
    for (Button b : {Button::Logs, Button::Edit, Button::Delete})
        if (buttonRect(itemRect, b).contains(point))
            return b;
    return std::nullopt;
}

QSize ShortcutRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Every row gets the same height whatever its content, which is why the name is kept to one
    // line and the prompt to two.
    return QSize(400, rowHeight + rowSpacing);
}

void ShortcutRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = option.palette;
    const QRect row = rowRect(option.rect);
    // The zebra token is a wash of the surface, which vanishes on the surface card: the
    // rows tint with the text colour instead, just as faintly.
    if (index.row() % 2 == 0)
        p.fillPath(RoundedShape::path(QRectF(row), Radii::chip), Palette::withOpacity(Palette::textPrimary(pal), 0.03));
    // The row the keyboard chose: tinted, and ringed while the list holds the focus.
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    if (option.state.testFlag(QStyle::State_Selected))
        p.fillPath(RoundedShape::path(QRectF(row), Radii::chip), Palette::withOpacity(Palette::accent(pal), focused ? 0.14 : 0.08));
    if (focused) {
        p.setPen(QPen(Palette::accent(pal), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(RoundedShape::innerStroke(QRectF(row), Radii::chip, 1.5));
    }

    const ShortcutColumns c = ShortcutColumns::in(row, m_compact);

    // Key pill: the combination, or an empty pill for a shortcut without keys.
    const QString keyText = index.data(ShortcutTableModel::KeyTextRole).toString();
    const QFont keyFont = TypeScale::weighted(TypeScale::body(), QFont::DemiBold);
    // A shortcut without keys gets a fixed empty pill 40 wide. Otherwise the pill is the text
    // width plus padding on both sides, capped at the column width, and the text is cut to fit
    // inside.
    const int pillWidth = keyText.isEmpty() ? 40 : std::min(c.key.width(), TextFit::width(keyFont, keyText) + 2 * keyPillPadding);
    const QRectF pill(c.key.left(), c.key.center().y() - keyPillHeight / 2.0 + 0.5, pillWidth, keyPillHeight);
    const QPainterPath pillPath = RoundedShape::path(pill, Radii::pill);
    p.fillPath(pillPath, Palette::bg(pal));
    p.setPen(QPen(Palette::separator(pal), 1));
    p.drawPath(RoundedShape::innerStroke(pill, Radii::pill));
    p.setFont(keyFont);
    p.setPen(Palette::textPrimary(pal));
    p.drawText(pill.adjusted(keyPillPadding, 0, -keyPillPadding, 0), Qt::AlignCenter,
               TextFit::fitted(keyFont, keyText, pill.width() - 2 * keyPillPadding));

    // Name: one line.
    const QFont nameFont = TypeScale::headline();
    p.setFont(nameFont);
    p.drawText(c.name, Qt::AlignLeft | Qt::AlignVCenter,
               TextFit::fitted(nameFont, index.data(ShortcutTableModel::NameRole).toString(), c.name.width()));

    // Prompt (two lines at most) and, when the shortcut names one, its model.
    const QFont promptFont = TypeScale::callout();
    const QFont modelFont = TypeScale::weighted(TypeScale::caption(), QFont::Medium);
    const QString model = index.data(ShortcutTableModel::ModelRole).toString();
    const QString prompt = index.data(ShortcutTableModel::PromptRole).toString();
    const QFontMetrics promptMetrics(promptFont);
    const QFontMetrics modelMetrics(modelFont);
    // The newline-flattened prompt's width decides between one and two lines, matching the cap of
    // 2 in drawWrapped.
    const bool twoLines = TextFit::width(promptFont, QString(prompt).replace(QLatin1Char('\n'), QLatin1Char(' '))) > c.prompt.width();
    const int promptHeight = promptMetrics.height() * (twoLines ? 2 : 1);
    const int blockHeight = promptHeight + (model.isEmpty() ? 0 : 4 + modelMetrics.height());
    // The block is centred in the prompt column. For example, with 16-pixel prompt lines, two
    // lines and a 14-pixel model line, it is 32+4+14 = 50 high and starts 25 above the centre.
    int y = c.prompt.center().y() - blockHeight / 2;
    p.setFont(promptFont);
    p.setPen(Palette::textPrimary(pal));
    y += drawWrapped(p, QRect(c.prompt.left(), y, c.prompt.width(), promptHeight), prompt, promptFont, 2);
    if (!model.isEmpty()) {
        p.setFont(modelFont);
        p.setPen(Palette::textSecondary(pal));
        p.drawText(QRect(c.prompt.left(), y + 4, c.prompt.width(), modelMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   TextFit::fitted(modelFont, tr("Model: %1").arg(model), c.prompt.width()));
    }

    // Action pill, centred in its column.
    const QFont pillFont = TypeScale::weighted(TypeScale::caption(), QFont::Medium);
    const QString action = index.data(ShortcutTableModel::ActionTextRole).toString();
    // The action pill is as wide as its text needs, capped at the column width.
    const int actionWidth = std::min(c.action.width(), StatusPill::widthFor(pillFont, action));
    StatusPill::paint(p, QRectF(c.action.center().x() - actionWidth / 2.0, c.action.top(), actionWidth, c.action.height()),
                      action, StatusPill::Kind::Info, pal, pillFont);

    // The row's buttons.
    const bool hoverRow = option.rect.contains(m_mouse);
    for (Button b : {Button::Logs, Button::Edit, Button::Delete}) {
        const QRect box = buttonRect(option.rect, b);
        // The Delete tile is tinted with the danger colour; the other two use the background.
        const QColor tile = b == Button::Delete ? Palette::withOpacity(Palette::danger(pal), 0.1) : Palette::bg(pal);
        IconButton::Shade shade = IconButton::Shade::None;
        if (hoverRow && box.contains(m_mouse))
            shade = m_pressed ? IconButton::Shade::Pressed : IconButton::Shade::Hover;
        IconButton::paintTile(p, QRectF(box), symbolOf(b), tile, pal, option.font, p.device()->devicePixelRatioF(), shade);
    }
    p.restore();
}

bool ShortcutRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
        || event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only the left button is handled here; other buttons go on to the view.
        if (mouse->button() != Qt::LeftButton)
            return false;
        const auto button = buttonAt(option.rect, mouse->position().toPoint());
        // A press on a button sets m_pressed. A release, a double-click, or a press beside the
        // buttons clears it.
        m_pressed = event->type() == QEvent::MouseButtonPress && button.has_value();
        // Only this row is repainted, so its button shade follows m_pressed.
        if (QAbstractItemView *v = view())
            v->viewport()->update(option.rect);
        if (event->type() == QEvent::MouseButtonRelease && button)
            Q_EMIT buttonClicked(index.row(), *button);
        // An event on a button is consumed, so the view does not treat it as a click on the row.
        // Elsewhere it returns false, and the view handles selection as usual.
        return button.has_value();
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool ShortcutRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        // Over a button the tooltip names its action. Elsewhere the default item tooltip applies.
        if (const auto button = buttonAt(option.rect, event->pos())) {
            QToolTip::showText(event->globalPos(), toolTip(*button), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

bool ShortcutRowDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // view() can be null while the view is being destroyed, and then the filter does nothing.
    QAbstractItemView *v = view();
    if (v && watched == v->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            // Repaint the row the pointer left and the one it is over: their buttons shade.
            const QModelIndex before = v->indexAt(m_mouse);
            m_mouse = static_cast<QMouseEvent *>(event)->position().toPoint();
            const QModelIndex now = v->indexAt(m_mouse);
            for (const QModelIndex &index : {before, now})
                if (index.isValid())
                    v->viewport()->update(v->visualRect(index));
        } else if (event->type() == QEvent::Leave) {
            // (-1, -1) lies outside every row, so no button keeps a hover or pressed shade after
            // the pointer leaves.
            m_mouse = QPoint(-1, -1);
            m_pressed = false;
            v->viewport()->update();
        }
    }
    // The filter only watches: every event is passed on.
    return QStyledItemDelegate::eventFilter(watched, event);
}

} // namespace vantrel
