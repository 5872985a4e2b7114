#pragma once

#include <QWidget>

namespace vantrel {

// The rounded well behind the editor's text inputs: a faint grey fill with a hairline edge
// that turns to the accent colour while the input has the focus. The input itself is
// frameless and transparent inside it.
class EditorField : public QWidget
{
    Q_OBJECT
public:
    EditorField(QWidget *input, QWidget *parent = nullptr);

    QWidget *input() const { return m_input; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_input;
};

} // namespace vantrel
