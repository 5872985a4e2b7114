#include "ui/result/AIResultWindowController.h"

#include "ui/result/AIResultWindow.h"
#include "ui/result/NonActivatingWindow.h"
#include "ui/result/WindowDelegate.h"

#include "ui/design/ScreenFit.h"
#include "ui/history/EscapeKeyHandler.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

namespace vantrel {

const QString AIResultWindowController::frameKey = QStringLiteral("AIResultWindow");

AIResultWindowController::AIResultWindowController(const AIResultWindowServices &services, const QString &title,
                                                   const QString &initialContent, const QString &modelName,
                                                   const std::optional<QString> &requestId, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
    m_window = new NonActivatingWindow(services.floatingPanels);
    m_window->setWindowTitle(title);
    m_content = new AIResultWindow(services, title, initialContent, modelName, requestId, [this] { close(); }, m_window);
    m_frameSave = new QTimer(this);
    m_frameSave->setSingleShot(true);
    m_frameSave->setInterval(frameSaveDelayMs);
    connect(m_frameSave, &QTimer::timeout, this, &AIResultWindowController::saveFrame);
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);

    m_delegate = new WindowDelegate(m_window);
    connect(m_delegate, &WindowDelegate::windowWillClose, this, &AIResultWindowController::windowWillClose);
    auto *escape = new EscapeKeyHandler(m_window);
    connect(escape, &EscapeKeyHandler::escapePressed, this, &AIResultWindowController::close);
    m_window->installEventFilter(this);
    place();
}

AIResultWindowController::~AIResultWindowController()
{
    // Going away while open is a close too: it is reported like any other.
    close();
    // The window's own destruction sends it events (children going); they are not ours to see.
    if (m_window)
        m_window->removeEventFilter(this);
    delete m_window.data();
}

NonActivatingWindow *AIResultWindowController::window() const
{
    return m_window;
}

bool AIResultWindowController::isOpen() const
{
    return m_delegate && m_delegate->isOpen();
}

QRect AIResultWindowController::placement(const QRect &available, const QSize &client, const QMargins &frame)
{
    const QSize outer(client.width() + frame.left() + frame.right(), client.height() + frame.top() + frame.bottom());
    int x = available.left() + available.width() - rightInset - outer.width();
    int y = available.top() + topInset;
    // A screen too small for the window keeps its top-left corner in view.
    x = std::max(x, available.left());
    if (y + outer.height() > available.top() + available.height())
        y = std::max(available.top(), available.top() + available.height() - outer.height());
    return QRect(QPoint(x + frame.left(), y + frame.top()), client);
}

QScreen *AIResultWindowController::workingScreen()
{
    if (QScreen *screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    return QGuiApplication::primaryScreen();
}

void AIResultWindowController::begin(const QString &title, const QString &initialContent, const QString &modelName,
                                     const std::optional<QString> &requestId)
{
    if (!m_window)
        return;
    close();
    m_window->setWindowTitle(title);
    m_content->begin(title, initialContent, modelName, requestId);
    place();
}

void AIResultWindowController::place()
{
    QScreen *screen = workingScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), clientSize);
    // A small screen gets a smaller window, never one that runs off its edge.
    const QSize room = screen ? ScreenFit::room(screen).size() : clientSize;
    const QSize client = clientSize.boundedTo(room);
    m_window->setMinimumSize(m_window->minimumSize().boundedTo(client));
    m_window->resize(client);

    // Where the user left the window last time, as long as that is on this screen and fits it.
    const QByteArray saved = m_services.settings ? m_services.settings->value(frameKey).toByteArray() : QByteArray();
    m_placedByUs = false;
    if (!saved.isEmpty() && m_window->restoreGeometry(saved) && available.contains(m_window->geometry().center())
        && m_window->width() <= room.width() && m_window->height() <= room.height()) {
        m_knownGeometry = m_window->geometry();
        return;
    }
    // Not framed yet: room for the frame the desktop will draw, its borders included.
    m_window->setGeometry(placement(available, client, ScreenFit::assumedFrame()));
    m_placedByUs = true;
    m_knownGeometry = m_window->geometry();
}

void AIResultWindowController::saveFrame()
{
    m_frameSave->stop();
    if (!m_services.settings || !m_window)
        return;
    // An unchanged frame is not written again: every write syncs the settings file.
    const QByteArray frame = m_window->saveGeometry();
    if (m_services.settings->value(frameKey).toByteArray() != frame)
        m_services.settings->setValue(frameKey, frame);
}

void AIResultWindowController::show()
{
    if (!m_window)
        return;
    m_window->orderFront();
    // The frame is known once shown: a window we placed lies wholly on the screen.
    if (m_placedByUs) {
        ScreenFit::keepInside(m_window);
        m_awaitingFrame = m_window->frameGeometry() == m_window->geometry();
    }
    m_knownGeometry = m_window->geometry();
}

void AIResultWindowController::close()
{
    if (m_window && m_window->isVisible())
        m_window->close();
}

void AIResultWindowController::windowWillClose()
{
    saveFrame();
    m_content->end();
    Q_EMIT closed();
}

void AIResultWindowController::frameMoved()
{
    // The desktop frames the window after it is shown: only then can its border be kept on
    // the screen (at a large scale the title bar takes more than any margin guessed). That
    // move, and ours after it, are part of opening the window, not the user's.
    if (m_awaitingFrame) {
        if (m_window->frameGeometry() == m_window->geometry())
            return;
        m_awaitingFrame = false;
        ScreenFit::keepInside(m_window);
        m_knownGeometry = m_window->geometry();
        return;
    }
    if (m_window->geometry() == m_knownGeometry)
        return;
    m_knownGeometry = m_window->geometry();
    m_frameSave->start();
}

bool AIResultWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched == m_window && isOpen())
        frameMoved();
    return QObject::eventFilter(watched, event);
}

} // namespace vantrel
