#pragma once

#include "ui/design/DesignButton.h"
#include "ui/design/Symbol.h"

namespace vantrel {

// The filled accent button: title (and an optional symbol before it) in the accent's text
// colour, at least 44 px high, 16 px side padding, corner radius 14. The action is clicked().
// Hover lightens and press darkens the fill; disabled or unavailable draws at reduced opacity;
// keyboard focus (Tab) draws a ring.
class PrimaryButton : public DesignButton
{
    Q_OBJECT
public:
    explicit PrimaryButton(const QString &title, QWidget *parent = nullptr);
    PrimaryButton(const QString &title, Symbol systemImage, QWidget *parent = nullptr);

    Symbol systemImage() const { return m_symbol; }
    void setSystemImage(Symbol symbol);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int minimumHeight = 44;
    static constexpr int horizontalPadding = 16;
    static constexpr int symbolSpacing = 8;
    static constexpr int cornerRadius = 14;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int symbolSize() const;

    Symbol m_symbol;
};

} // namespace vantrel
