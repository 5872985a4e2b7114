/*
 * Puts two tab buttons in a padded row over a painted rounded track. A click selects the button's
 * index, updates both buttons' selected state and emits selectedTabChanged.
 */
#include "ui/account/ModernTabNavigation.h"

#include "ui/account/TabButton.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vantrel {

ModernTabNavigation::ModernTabNavigation(QWidget *parent)
    : QWidget(parent)
    , m_profile(new TabButton(QStringLiteral("Profile"), "person.fill"_sym, this))
    , m_general(new TabButton(QStringLiteral("General"), "gear.fill"_sym, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    layout->addWidget(m_profile);
    layout->addWidget(m_general);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_profile, &TabButton::clicked, this, [this] { setSelectedTab(0); });
    connect(m_general, &TabButton::clicked, this, [this] { setSelectedTab(1); });
    // General starts selected to match m_selected's initial value of 1; no signal is sent for it.
    m_general->setSelected(true);
}

void ModernTabNavigation::setSelectedTab(int tab)
{
    // Re-selecting the current tab does nothing, so the sheet does not rebuild it.
    if (m_selected == tab)
        return;
    m_selected = tab;
    m_profile->setSelected(tab == 0);
    // Any tab other than 0 marks General.
    m_general->setSelected(tab != 0);
    Q_EMIT selectedTabChanged(tab);
}

void ModernTabNavigation::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track is the whole widget rounded at radius 12, filled with the secondary text colour at
    // 10% opacity.
    p.fillPath(RoundedShape::path(QRectF(rect()), 12), Palette::withOpacity(Palette::textSecondary(palette()), 0.1));
}

} // namespace vantrel
