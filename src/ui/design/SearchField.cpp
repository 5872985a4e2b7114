/*
 * Builds the search box from a glass label and a frameless line edit in one row, and paints the
 * rounded box and its border itself. The edit is the focus proxy and its textChanged is forwarded.
 * Focus changes on the edit are filtered here to repaint the border. Palette changes rebuild the
 * glass icon and keep the edit's base transparent.
 */
#include "ui/design/SearchField.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/LineEditAccessible.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace vantrel {

namespace {
constexpr int glassSize = 16;
}

SearchField::SearchField(QWidget *parent)
    : QWidget(parent)
    , m_glass(new QLabel(this))
    , m_edit(LineEditAccessible::newLineEdit(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    row->setSpacing(8);
    row->addWidget(m_glass, 0, Qt::AlignVCenter);
    row->addWidget(m_edit, 1, Qt::AlignVCenter);
    m_glass->setFixedSize(glassSize, glassSize);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(QStringLiteral("Search shortcuts…"));
    m_edit->setAccessibleName(tr("Search"));
    // Focus lands on the proxy edit, not on this widget, so the border that reflects focus must
    // watch the edit's focus events.
    m_edit->installEventFilter(this);
    setFixedHeight(fieldHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::textChanged, this, &SearchField::textChanged);
    applyColors();
}

QString SearchField::text() const
{
    return m_edit->text();
}

void SearchField::setText(const QString &text)
{
    m_edit->setText(text);
}

void SearchField::setPlaceholderText(const QString &text)
{
    m_edit->setPlaceholderText(text);
}

QSize SearchField::sizeHint() const
{
    return QSize(240, fieldHeight);
}

void SearchField::applyColors()
{
    const QPalette pal = palette();
    // The icon is a pixmap already tinted with the secondary text colour, so it has to be rebuilt
    // whenever the palette changes.
    m_glass->setPixmap(IconRegistry::pixmap("magnifyingglass"_sym, glassSize, Palette::textSecondary(pal),
                                            devicePixelRatioF()));
    // The field draws on the box's own background.
    QPalette editPalette = m_edit->palette();
    editPalette.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(editPalette);
}

void SearchField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QRectF box(rect());
    p.fillPath(RoundedShape::path(box, cornerRadius), Palette::surface(pal));
    const bool focused = m_edit->hasFocus();
    // Focused: the accent at 80 % opacity, 2 px wide. Otherwise: the separator colour, 1 px.
    // innerStroke insets by half the width, so either stroke stays inside the box.
    p.setPen(QPen(focused ? Palette::withOpacity(Palette::accent(pal), 0.8) : Palette::separator(pal),
                  focused ? 2.0 : 1.0));
    p.drawPath(RoundedShape::innerStroke(box, cornerRadius, focused ? 2.0 : 1.0));
}

void SearchField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

bool SearchField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

} // namespace vantrel
