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
    enum class Shown {
        // Whenever the target holds the focus.
        Always,
        // Unless a click gave it the focus: for text the pointer selects in, where a ring
        // appearing at each click would only flash.
        UnlessClicked,
    };

    // The ring of `target`; it goes with the target.
    static FocusRing *attach(QWidget *target, int cornerRadius = 8, Shown shown = Shown::Always);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    FocusRing(QWidget *target, int cornerRadius, Shown shown);
    void follow();

    QPointer<QWidget> m_target;
    int m_radius;
    Shown m_shown;
    bool m_clicked = false; // the target's focus came from a click
};

} // namespace vantrel
