#pragma once

#include "ui/design/DesignButton.h"
#include "ui/design/Symbol.h"

namespace vantrel {

// A small text button for toolbars and filter rows, 32 px high with corner radius 8 and an
// optional symbol before the title. Prominent: the accent fill with its text colour; bordered:
// the surface with a hairline edge and the primary text. Hover and press shade it; keyboard
// focus draws a ring; disabled draws faded.
class CompactButton : public DesignButton
{
    Q_OBJECT
public:
    enum class Kind { Prominent, Bordered };

    CompactButton(const QString &title, Kind kind, QWidget *parent = nullptr);
    CompactButton(const QString &title, Symbol systemImage, Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int height = 32;
    static constexpr int horizontalPadding = 14;
    static constexpr int cornerRadius = 8;
    static constexpr int symbolSize = 14;
    static constexpr int symbolSpacing = 6;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    Symbol m_symbol;
};

} // namespace vantrel
