#pragma once

#include <QWidget>

class QVBoxLayout;

namespace vantrel {

// Content padded by 16 px on a rounded panel (radius 12) of the surface colour with a hairline
// edge: the detail panel's text boxes and metric tiles.
class BorderedBox : public QWidget
{
    Q_OBJECT
public:
    explicit BorderedBox(QWidget *parent = nullptr);

    QVBoxLayout *contentLayout() const { return m_layout; }

    static constexpr int padding = 16;
    static constexpr int cornerRadius = 12;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
};

} // namespace vantrel
