#pragma once

#include "ui/design/DesignButton.h"
#include "ui/design/Symbol.h"

namespace vantrel {

// A text button on a capsule with a faint fill and a hairline edge, with an optional symbol
// before the title: the sign-in screen's back buttons, mode switch and password link. The
// paddings are the caller's; the text is medium weight at the given size.
class CapsuleButton : public DesignButton
{
    Q_OBJECT
public:
    CapsuleButton(const QString &title, Symbol symbol, int paddingH, int paddingV, QWidget *parent = nullptr);

    Symbol symbol() const { return m_symbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int textSize = 15;
    static constexpr int symbolSize = 14;
    static constexpr int spacing = 6;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Symbol m_symbol;
    int m_paddingH;
    int m_paddingV;
};

} // namespace vantrel
