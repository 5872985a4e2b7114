#pragma once

#include "ui/design/Symbol.h"
#include "ui/design/TokenLabel.h"

#include <QWidget>

namespace vantrel {

// One symbol at a fixed size in a palette colour (a token, so it follows light, dark and a theme
// switch), centred in a box of the given width.
class SymbolView : public QWidget
{
    Q_OBJECT
public:
    SymbolView(Symbol symbol, TokenLabel::Token tint, int size, QWidget *parent = nullptr);

    Symbol symbol() const { return m_symbol; }
    void setSymbol(Symbol symbol);
    void setTint(TokenLabel::Token tint);
    // A box wider than the symbol (rows align their symbols in a column this wide).
    void setBoxWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Symbol m_symbol;
    TokenLabel::Token m_tint;
    int m_size;
    int m_boxWidth;
};

} // namespace vantrel
