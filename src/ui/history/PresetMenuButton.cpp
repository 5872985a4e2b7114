#include "ui/history/PresetMenuButton.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/TextFit.h"
#include "ui/design/TypeScale.h"

#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QPen>

namespace vantrel {

namespace {
constexpr int presetPadH = 12;
constexpr int chipHeight = 32;
constexpr int chevron = 10;
constexpr int presetGap = 8;
}

PresetMenuButton::PresetMenuButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_menu(new QMenu(this))
{
    setFont(TypeScale::weighted(TypeScale::subheadline(), QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Checkable items of one exclusive group: the menu marks the chosen preset, and screen
    // readers say which one it is.
    auto *group = new QActionGroup(m_menu);
    for (DateRangePreset preset : wire::cases<DateRangePreset>()) {
        QAction *action = m_menu->addAction(DateRangePresets::displayName(preset));
        action->setCheckable(true);
        group->addAction(action);
        m_choices.emplace_back(preset, action);
        connect(action, &QAction::triggered, this, [this, preset] {
            // A click closes the menu before the item acts; a screen reader's Press triggers the
            // item of a menu left open.
            m_menu->hide();
            setPreset(preset);
            Q_EMIT presetChosen(preset);
        });
    }
    // Named for what it chooses: a screen reader says so when the popup opens.
    m_menu->setAccessibleName(QStringLiteral("Date Range"));
    connect(this, &QAbstractButton::clicked, this, &PresetMenuButton::openMenu);
    setPreset(m_preset);
}

void PresetMenuButton::setPreset(DateRangePreset preset)
{
    m_preset = preset;
    for (const auto &[each, action] : m_choices)
        action->setChecked(each == preset);
    setText(DateRangePresets::displayName(preset));
    updateGeometry();
    update();
}

void PresetMenuButton::openMenu()
{
    m_menu->popup(mapToGlobal(QPoint(0, height() + 4)));
    // The menu opens on the range in force, as a list opens on its current row: the keys move
    // on from it, and a screen reader starts there.
    for (const auto &[each, action] : m_choices)
        if (each == m_preset)
            m_menu->setActiveAction(action);
}

QSize PresetMenuButton::sizeHint() const
{
    // As wide as the longest name, so the chip does not jump when the choice changes.
    int widest = 0;
    for (DateRangePreset preset : wire::cases<DateRangePreset>())
        widest = std::max(widest, TextFit::width(font(), DateRangePresets::displayName(preset)));
    return QSize(presetPadH + widest + presetGap + chevron + presetPadH, chipHeight);
}

void PresetMenuButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QRectF box(rect());
    const bool hovered = underMouse() || isDown();
    p.fillPath(RoundedShape::path(box, 6), hovered ? Palette::over(Palette::withOpacity(Palette::accent(pal), 0.08), Palette::surface(pal))
                                                    : Palette::surface(pal));
    p.strokePath(RoundedShape::innerStroke(box, 6), QPen(Palette::withOpacity(Palette::accent(pal), hasFocus() ? 0.6 : 0.25), 1));
    p.setPen(Palette::textPrimary(pal));
    p.setFont(font());
    const QRect textBox = rect().adjusted(presetPadH, 0, -(presetPadH + presetGap + chevron), 0);
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, TextFit::fitted(font(), text(), textBox.width()));
    const QPixmap icon = IconRegistry::pixmap("chevron.down"_sym, chevron, Palette::textPrimary(pal), devicePixelRatioF());
    p.drawPixmap(QPoint(width() - presetPadH - chevron, (height() - chevron) / 2 + 1), icon);
}

} // namespace vantrel
