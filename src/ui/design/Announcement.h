#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace vantrel {

// What a screen reader says when nothing else tells it: a window opened without the keyboard, a
// failure that leaves the focus where it is. Each say() shows a notification of its own inside
// the parent, named by the text and drawn as nothing; AT-SPI carries it as a notification that
// starts showing, which Orca speaks at once, from a window in the background too (it speaks no
// alert or label that starts showing).
//
// A reader asks a notification for its name only when it comes to it: one renamed meanwhile would
// have the later words read twice. So each message is a new object; the one before it is hidden,
// and kept a while so that a reader that comes to it late still finds its words. What was said
// is said once: when the parent is hidden the notice goes with it, so a window shown again says
// no old message as new.
class Announcement : public QObject
{
    Q_OBJECT
public:
    explicit Announcement(QWidget *parent);

    void say(const QString &text);
    // Heard once, whichever way: the focus moved to a control whose description holds the text
    // says it; a focus that stays there already, or cannot move (the window is not in front, the
    // control is hidden or disabled), says nothing, so the notification says it. Never both.
    void sayOrFocus(QWidget *describingControl, const QString &text);
    // The last message said; empty before any.
    QString text() const { return m_text; }

    // Idempotent; needs the application object.
    static void installFactory();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_parent;
    QPointer<QWidget> m_notice;
    QString m_text;
};

} // namespace vantrel
