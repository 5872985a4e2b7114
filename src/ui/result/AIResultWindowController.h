#pragma once

#include "ui/result/AIResultWindowServices.h"

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <optional>

class QScreen;

namespace vantrel {

class AIResultWindow;
class NonActivatingWindow;
class WindowDelegate;

// Owns one result window: builds it hidden with its content, places it at the top right of the
// screen the user works on (or where the user last left it there), keeps its frame under
// "AIResultWindow", and posts "AIResultWindowClosed" once for every time the window closes,
// whatever closed it. The notification names this controller, so a late close of a replaced
// window cannot end the mode of the window that replaced it.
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

Q_SIGNALS:
    void windowClosed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void saveFrame();
    void windowWillClose();

    AIResultWindowServices m_services;
    QPointer<NonActivatingWindow> m_window;
    AIResultWindow *m_content = nullptr;
    WindowDelegate *m_delegate = nullptr;
    bool m_placedByUs = false;   // not where the user left it last time
    // Placed by us and shown, but not framed by the desktop yet.
    bool m_awaitingFrame = false;
};

} // namespace vantrel
