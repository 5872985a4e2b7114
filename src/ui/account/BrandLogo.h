#pragma once

#include <QWidget>

namespace vantrel {

// The product's horizontal logo: the application icon and the name beside it, on a soft blue
// glow. Drawn from the application's own icon, so there is no separate artwork to lose.
class BrandLogo : public QWidget
{
    Q_OBJECT
public:
    explicit BrandLogo(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int iconSize = 64;
    static constexpr int glowDiameter = 300;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont wordmarkFont() const;
};

} // namespace vantrel
