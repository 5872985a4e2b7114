#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace vantrel {

class AnnouncementWindow;

namespace platform {
class ScreenReaderPresence;
}

// Tells a screen reader's user that a shortcut's press found nothing selected and sent nothing.
// The beep that says so is silent on many desktops, and a reader's user could not tell it from a
// run that hangs. Said only while a reader runs: without one the beep is the whole answer.
class NothingSelectedNotice : public QObject
{
    Q_OBJECT
public:
    explicit NothingSelectedNotice(platform::ScreenReaderPresence *screenReader, QObject *parent = nullptr);

    void tell();
    static QString text();

private:
    QPointer<platform::ScreenReaderPresence> m_screenReader;
    AnnouncementWindow *m_window;
};

} // namespace vantrel
