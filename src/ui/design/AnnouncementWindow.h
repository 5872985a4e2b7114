#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QTimer;
class QWidget;

namespace vantrel {

class Announcement;

// What a screen reader says while no window of the application is on show, as after a shortcut
// pressed in another application. An announcement is heard only from a window that shows, so
// this one shows a window of its own for it: a pixel in a corner of the screen, drawn as nothing,
// that no window manager places and that never takes the keyboard or the mouse. The window goes
// a while after the last words, once a reader slow to come to them has had them.
class AnnouncementWindow : public QObject
{
    Q_OBJECT
public:
    explicit AnnouncementWindow(QObject *parent = nullptr);
    ~AnnouncementWindow() override;

    void say(const QString &text);

private:
    // As long as an announcement's notice that a newer one replaced is kept for a late reader.
    static constexpr std::chrono::seconds shownFor{10};

    std::unique_ptr<QWidget> m_window;
    Announcement *m_announcement = nullptr;
    QTimer *m_hide = nullptr;
};

} // namespace vantrel
