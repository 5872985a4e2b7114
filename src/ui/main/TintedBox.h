#pragma once

#include <QWidget>

class QHBoxLayout;

namespace vantrel {

// A rounded box washed in one colour with a faint edge of it: the editor's error note, its
// key label and the AI's rewrite. Children go into layout().
class TintedBox : public QWidget
{
    Q_OBJECT
public:
    using Tint = QColor (*)(const QPalette &);

    TintedBox(Tint tint, int cornerRadius, QWidget *parent = nullptr);

    QHBoxLayout *row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Tint m_tint;
    int m_cornerRadius;
    QHBoxLayout *m_row;
};

} // namespace vantrel
