#pragma once

#include <QWidget>

namespace vantrel {

class TabButton;

// The settings' tab bar: "Profile" (0) and "General" (1) on a faint rounded track.
class ModernTabNavigation : public QWidget
{
    Q_OBJECT
public:
    explicit ModernTabNavigation(QWidget *parent = nullptr);

    int selectedTab() const { return m_selected; }
    void setSelectedTab(int tab);
    TabButton *profileButton() const { return m_profile; }
    TabButton *generalButton() const { return m_general; }

Q_SIGNALS:
    void selectedTabChanged(int tab);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TabButton *m_profile;
    TabButton *m_general;
    int m_selected = 1;
};

} // namespace vantrel
