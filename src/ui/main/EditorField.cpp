/*
 * Wraps a text input in a rounded, filled well. The input is moved into a padded layout, and its
 * own background and Base colour are made transparent; the field then paints the fill and the edge
 * behind it. An event filter on the input repaints the field on focus and enabled changes, so the
 * edge's colour and width follow the focus.
 */
#include "ui/main/EditorField.h"

#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace vantrel {

namespace {
constexpr int fieldCornerRadius = 12;
}

EditorField::EditorField(QWidget *input, QWidget *parent)
    : QWidget(parent)
    , m_input(input)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    input->setParent(this);
    // The well is the input's background: the input itself paints none.
    input->setAutoFillBackground(false);
    QPalette clear = input->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    // Base is the colour an input fills its text area with, so clearing it lets the well's fill
    // show through.
    input->setPalette(clear);
    layout->addWidget(input);
    input->installEventFilter(this);
}

bool EditorField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_input && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut || event->type() == QEvent::EnabledChange))
        update();
    return QWidget::eventFilter(watched, event);
}

void EditorField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QRectF box(rect());
    p.fillPath(RoundedShape::path(box, fieldCornerRadius), Palette::over(Palette::withOpacity(Palette::gray(pal), 0.08), Palette::bg(pal)));
    const bool focused = m_input->hasFocus();
    p.setPen(QPen(focused ? Palette::accent(pal) : Palette::withOpacity(Palette::gray(pal), 0.3), focused ? 1.5 : 1));
    p.drawPath(RoundedShape::innerStroke(box, fieldCornerRadius, focused ? 1.5 : 1));
}

} // namespace vantrel
