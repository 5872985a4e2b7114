#pragma once

#include "ui/design/DesignButton.h"
#include "ui/design/Symbol.h"

#include <QColor>

namespace vantrel {

// A chip: a symbol and a medium-weight title on a rounded tile of the window colour with a
// hairline edge, 40 px high. As a button (the tool row) it shades on hover and press; as a
// label (the header's chips) it takes no clicks and no focus.
class ChipButton : public DesignButton
{
    Q_OBJECT
public:
    ChipButton(const QString &title, Symbol symbol, QWidget *parent = nullptr);

    void setSymbol(Symbol symbol, const QColor &color = {});
    Symbol symbol() const { return m_symbol; }
    // A chip that only shows something.
    void setInteractive(bool interactive);

    QSize sizeHint() const override;

    static constexpr int height = 40;
    static constexpr int horizontalPadding = 16;
    static constexpr int symbolSize = 18;
    static constexpr int spacing = 8;
    static constexpr int cornerRadius = 8;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Symbol m_symbol;
    QColor m_symbolColor; // invalid: the text colour
    bool m_interactive = true;
};

} // namespace vantrel
