#pragma once

#include "ui/design/DesignButton.h"
#include "ui/design/Symbol.h"

namespace vantrel {

// One button of the settings' tab bar: symbol and title, white on the accent colour when
// selected, secondary text on nothing otherwise.
class TabButton : public DesignButton
{
    Q_OBJECT
public:
    TabButton(const QString &title, Symbol icon, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;

private:
    Symbol m_icon;
    bool m_selected = false;
};

} // namespace vantrel
