#pragma once

#include <QPointer>
#include <QWidget>

namespace vantrel {

// A ring drawn inside the edge of a widget while it holds the keyboard focus, above its
// children: for areas that take the focus to be scrolled with the keys (a transcript, a list of
// entries) and draw nothing of their own to show it. Takes no clicks and no focus.
class FocusRing : public QWidget
{
    Q_OBJECT
public:
    // The ring of `target`; it goes with the target.
    static FocusRing *attach(QWidget *target, int cornerRadius = 8);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    FocusRing(QWidget *target, int cornerRadius);
    void follow();

    QPointer<QWidget> m_target;
    int m_radius;
};

} // namespace vantrel
