#pragma once

#include <QWidget>

class QBoxLayout;
class QLayout;

namespace vantrel {

// Two groups side by side (the first on the left, the second on the right) while the width
// holds both, and the second under the first when it does not: a header stays whole, neither
// cut nor forcing a window wider than a small screen.
class WrapRow : public QWidget
{
    Q_OBJECT
public:
    // Takes both layouts. `spacing` separates the groups across and, wrapped, down.
    WrapRow(QLayout *leading, QLayout *trailing, int spacing, QWidget *parent = nullptr);

    bool isWrapped() const;
    // As narrow as the wider group: below the width of both side by side, the row wraps.
    QSize minimumSizeHint() const override;
    // The width the two groups need side by side.
    int unwrappedWidth() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);

    QBoxLayout *m_row;
    QLayout *m_leading;
    QLayout *m_trailing;
};

} // namespace vantrel
