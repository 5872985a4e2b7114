#pragma once

#include "ui/account/SettingsServices.h"

#include <QDialog>
#include <QPointer>

namespace vantrel {

class ModernGeneralTabView;
class ModernProfileTabView;
class ModernSettingsHeader;
class ModernTabNavigation;

// The settings sheet: a window-modal dialog of its opener's window with a header ("Done"), a
// tab bar and one tab at a time, "General" first. A tab is built anew each time it is chosen.
// The number of shortcuts is read from the store once, when the sheet opens.
//
//   auto *sheet = new ModernSettingsView(SettingsServices::from(appServices), mainWindow);
//   sheet->setAttribute(Qt::WA_DeleteOnClose);
//   sheet->open();
class ModernSettingsView : public QDialog
{
    Q_OBJECT
public:
    explicit ModernSettingsView(const SettingsServices &services, QWidget *parent = nullptr);

    int selectedTab() const;
    void setSelectedTab(int tab);
    int shortcutCount() const { return m_shortcutCount; }

    ModernSettingsHeader *header() const { return m_header; }
    ModernTabNavigation *tabBar() const { return m_tabs; }
    // The tab shown (from the moment the sheet opens); the other one is null.
    ModernProfileTabView *profileTab() const;
    ModernGeneralTabView *generalTab() const;

    static constexpr int minimumWidth = 700;
    static constexpr int minimumHeight = 600;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showTab(int tab);

    SettingsServices m_services;
    int m_shortcutCount = 0;
    bool m_appeared = false;
    ModernSettingsHeader *m_header;
    ModernTabNavigation *m_tabs;
    QWidget *m_tabHolder;
    QPointer<ModernProfileTabView> m_profile;
    QPointer<ModernGeneralTabView> m_general;
};

} // namespace vantrel
