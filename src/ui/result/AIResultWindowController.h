#pragma once

#include "ui/result/AIResultWindowServices.h"

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QString>

#include <optional>

class QScreen;

namespace vantrel {

class AIResultWindow;
class NonActivatingWindow;
class WindowDelegate;

// Owns one result window: builds it hidden with its content, places it at the top right of the
// screen the user works on (or where the user last left it there), keeps its frame under
// "AIResultWindow", and emits closed() once for every time the window closes, whatever closed
// it. The window is kept after a close and serves the next run (begin()): a popup run reuses
// its widgets and its drawing surface instead of building them anew. The frame is written
// when the user has moved or resized the window and at a close, never while a run opens it.
//
// Free it with deleteLater(): deleting it from inside its window's close handling would delete
// the window under Qt's feet.
class AIResultWindowController : public QObject
{
    Q_OBJECT
public:
    AIResultWindowController(const AIResultWindowServices &services, const QString &title, const QString &initialContent,
                             const QString &modelName, const std::optional<QString> &requestId, QObject *parent = nullptr);
    ~AIResultWindowController() override;

    NonActivatingWindow *window() const;
    AIResultWindow *content() const { return m_content; }
    bool isOpen() const;

    // Readies the closed window for another run, as the constructor readies it for the first.
    void begin(const QString &title, const QString &initialContent, const QString &modelName,
               const std::optional<QString> &requestId);
    // Puts the window in front without taking the keyboard from the application in front.
    void show();
    // Closes the window if it is open.
    void close();

    static const QString frameKey;
    static constexpr QSize clientSize{600, 500};
    static constexpr int rightInset = 20;
    static constexpr int topInset = 60;

    // Where the window's client area goes: its frame's right edge 20 px from the right of the
    // available area and its top 60 px below the available area's top, kept inside the area.
    static QRect placement(const QRect &available, const QSize &client, const QMargins &frame);
    // The screen the user works on: the one under the pointer, else the primary one.
    static QScreen *workingScreen();

    // How long the frame rests after the user moved or resized it before it is written.
    static constexpr int frameSaveDelayMs = 500;

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void saveFrame();
    void windowWillClose();
    void frameMoved();

    AIResultWindowServices m_services;
    QPointer<NonActivatingWindow> m_window;
    AIResultWindow *m_content = nullptr;
    WindowDelegate *m_delegate = nullptr;
    bool m_placedByUs = false;   // not where the user left it last time
    // Placed by us and shown, but not framed by the desktop yet.
    bool m_awaitingFrame = false;
    // The frame as we placed it or as last seen at rest: a move to anywhere else is the user's.
    QRect m_knownGeometry;
    QTimer *m_frameSave = nullptr;
};

} // namespace vantrel
