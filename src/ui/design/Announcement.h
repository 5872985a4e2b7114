#pragma once

#include <QWidget>

namespace vantrel {

// What a screen reader says when a window opens without taking the keyboard: with no focus
// landing anywhere, nothing tells the reader the window is there. The announcement is a
// notification inside the window, named by its text and drawn as nothing; each say() shows it
// anew, which AT-SPI carries as a notification that starts showing. Orca speaks that at once,
// from a window in the background too; an alert or a label that starts showing it does not.
// What was said is said once: when its window is hidden the announcement is hidden with it, so
// that showing the window again does not say an old message as if it were new.
class Announcement : public QWidget
{
    Q_OBJECT
public:
    explicit Announcement(QWidget *parent);

    void say(const QString &text);
    QString text() const { return accessibleName(); }

    // Idempotent; needs the application object.
    static void installFactory();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace vantrel
