#pragma once

#include "ui/design/Symbol.h"
#include "ui/design/TokenLabel.h"

#include <QWidget>

namespace vantrel {

// The large symbol of a state view: the symbol on a circle of its own colour at 10 %.
class StateSymbol : public QWidget
{
    Q_OBJECT
public:
    StateSymbol(Symbol symbol, TokenLabel::Token tint, int diameter = 80, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Symbol m_symbol;
    TokenLabel::Token m_tint;
};

} // namespace vantrel
