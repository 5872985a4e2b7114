#pragma once

#include "ui/design/DesignButton.h"
#include "ui/design/Symbol.h"
#include "ui/design/TokenLabel.h"

namespace vantrel {

// A button filled with one palette colour, its symbol and title in white: the settings'
// "Sign Out" (orange), "Open Account Settings" (red) and the dashboard link (accent).
class TintedButton : public DesignButton
{
    Q_OBJECT
public:
    TintedButton(const QString &title, Symbol symbol, TokenLabel::Token fill, const QFont &font, QMargins padding,
                 int cornerRadius, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Symbol m_symbol;
    TokenLabel::Token m_fill;
    QMargins m_padding;
    int m_radius;
};

} // namespace vantrel
