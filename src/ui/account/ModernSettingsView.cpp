/*
 * Hosts the settings dialog: a header, the tab bar, and a scroll area holding one tab view at a
 * time, over a painted background wash. Tabs are built only after the dialog's first
 * non-spontaneous show. That show reads the shortcut count and builds the selected tab. Each later
 * tab change deletes the current tab view and builds the chosen one. Done accepts the dialog, and
 * the profile tab's closeRequested closes it.
 */
#include "ui/account/ModernSettingsView.h"
#include "ui/design/PageScrollArea.h"

#include "shortcuts/CloudShortcutStoreV2.h"
#include "ui/account/ModernGeneralTabView.h"
#include "ui/account/ModernProfileTabView.h"
#include "ui/account/ModernSettingsHeader.h"
#include "ui/account/ModernTabNavigation.h"
#include "ui/design/Palette.h"
#include "ui/design/ScreenFit.h"

#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vantrel {

ModernSettingsView::ModernSettingsView(const SettingsServices &services, QWidget *parent)
    : QDialog(parent)
    , m_services(services)
    , m_header(new ModernSettingsHeader(this))
    , m_tabs(new ModernTabNavigation(this))
    , m_tabHolder(new QWidget)
{
    setWindowTitle(QStringLiteral("Settings"));
    // Window-modal blocks input only to the windows of the opener's hierarchy, not the whole
    // application.
    setWindowModality(Qt::WindowModal);
    ScreenFit::apply(this, {minimumWidth, minimumHeight}, {760, 720});
    ScreenFit::hangFromOwner(this);

    auto *holderLayout = new QVBoxLayout(m_tabHolder);
    holderLayout->setContentsMargins(24, 0, 24, 24);
    holderLayout->setSpacing(24);
    auto *scroll = new PageScrollArea(this);
    // The viewport and the holder leave their backgrounds unfilled so the gradient from paintEvent
    // shows through the scroll area.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(m_tabHolder);
    m_tabHolder->setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 0);
    layout->setSpacing(24);
    layout->addWidget(m_header);
    // The bar's fixed size policy lets AlignHCenter centre it at its own width.
    layout->addWidget(m_tabs, 0, Qt::AlignHCenter);
    layout->addWidget(scroll, 1);

    connect(m_header, &ModernSettingsHeader::doneClicked, this, &QDialog::accept);
    connect(m_tabs, &ModernTabNavigation::selectedTabChanged, this, &ModernSettingsView::showTab);
}

ModernProfileTabView *ModernSettingsView::profileTab() const { return m_profile; }
ModernGeneralTabView *ModernSettingsView::generalTab() const { return m_general; }

int ModernSettingsView::selectedTab() const
{
    return m_tabs->selectedTab();
}

void ModernSettingsView::setSelectedTab(int tab)
{
    m_tabs->setSelectedTab(tab);
}

void ModernSettingsView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows from the window system are ignored; only the first show sent by the
    // application builds a tab.
    if (m_appeared || event->spontaneous())
        return;
    m_appeared = true;
    // Read once: a change while the sheet is open shows the next time it opens.
    m_shortcutCount = m_services.shortcuts ? int(m_services.shortcuts->shortcuts().size()) : 0;
    // selectedTab starts at 1, so General is built unless setSelectedTab changed it before
    // opening. That earlier change reached showTab while m_appeared was false and was ignored
    // there.
    showTab(selectedTab());
}

void ModernSettingsView::showTab(int tab)
{
    // Tabs come to life when the sheet opens (a tab loads as it appears).
    if (!m_appeared)
        return;
    // The tab that goes is deleted with its state; the one that comes starts afresh.
    delete m_profile;
    // At most one of the two pointers is non-null, and deleting a null pointer does nothing.
    delete m_general;
    m_profile = nullptr;
    m_general = nullptr;
    QWidget *view = nullptr;
    // Any value other than 0 builds General, as the bar marks General for any tab other than 0.
    if (tab == 0) {
        m_profile = new ModernProfileTabView(m_services, m_tabHolder);
        connect(m_profile, &ModernProfileTabView::closeRequested, this, &QDialog::close);
        view = m_profile;
    } else {
        m_general = new ModernGeneralTabView(m_services, m_shortcutCount, m_tabHolder);
        view = m_general;
    }
    m_tabHolder->layout()->addWidget(view);
    // A child added to an already visible parent stays hidden until it is shown explicitly.
    if (isVisible())
        view->show();
}

void ModernSettingsView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF box(rect());
    const QPalette &pal = palette();
    p.fillRect(box, Palette::bg(pal));
    // Diagonal wash over the plain background: blue at 8% opacity at the top-left, purple at 5% in
    // the middle, fading to fully clear purple at the bottom-right.
    QLinearGradient wash(box.topLeft(), box.bottomRight());
    wash.setColorAt(0, Palette::withOpacity(Palette::blue(pal), 0.08));
    wash.setColorAt(0.5, Palette::withOpacity(Palette::purple(pal), 0.05));
    wash.setColorAt(1, Palette::withOpacity(Palette::purple(pal), 0));
    p.fillRect(box, wash);
}

} // namespace vantrel
