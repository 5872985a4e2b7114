/*
 * The main window fills itself in one step that runs once, menus first and then the given content.
 * It reports each show that follows a close through shownAnew: m_closed starts true, so the first
 * show counts, and each close sets it again. A maximise from the desktop is undone and handed on
 * as a deferred zoomRequested. The Edit menu has no handlers of its own and calls the slot of the
 * same name on whichever widget has the focus.
 */
#include "ui/shell/VantrelWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QShowEvent>
#include <QTimer>

namespace vantrel {

namespace {

// Edit commands go to whichever text field has the focus, as its own keys would.
void sendToFocus(const char *slot)
{
    // When nothing has the focus nothing happens; a focused widget without a slot of that name
    // makes the call return false and do nothing.
    if (QWidget *focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, slot);
}

} // namespace

VantrelWindow::VantrelWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Vantrel"));
}

void VantrelWindow::setContent(QWidget *content)
{
    // A second call returns at once, so the menus are never built twice and the first content
    // stays in place.
    if (centralWidget())
        return;
    buildMenus();
    setCentralWidget(content);
}

void VantrelWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    QAction *close = file->addAction(tr("&Close Window"), this, &QWidget::close);
    close->setShortcut(QKeySequence::Close);
    file->addSeparator();
    QAction *quit = file->addAction(tr("&Quit Vantrel"), this, &VantrelWindow::quitRequested);
    quit->setShortcut(QKeySequence::Quit);
    // An application-wide shortcut, so Quit also works while another window of the application has
    // the focus.
    quit->setShortcutContext(Qt::ApplicationShortcut);
    // QuitRole lets Qt move the action to the platform's own application menu where there is one.
    quit->setMenuRole(QAction::QuitRole);

    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    // A row without text stands for a separator, so the table keeps the menu's order in one place.
    const struct {
        const char *text;
        QKeySequence::StandardKey key;
        const char *slot;
    } editCommands[] = {
        {QT_TR_NOOP("&Undo"), QKeySequence::Undo, "undo"},
        {QT_TR_NOOP("&Redo"), QKeySequence::Redo, "redo"},
        {nullptr, QKeySequence::UnknownKey, nullptr},
        {QT_TR_NOOP("Cu&t"), QKeySequence::Cut, "cut"},
        {QT_TR_NOOP("&Copy"), QKeySequence::Copy, "copy"},
        {QT_TR_NOOP("&Paste"), QKeySequence::Paste, "paste"},
        {QT_TR_NOOP("Select &All"), QKeySequence::SelectAll, "selectAll"},
    };
    for (const auto &command : editCommands) {
        if (!command.text) {
            edit->addSeparator();
            continue;
        }
        const char *slot = command.slot;
        // The slot name is a string literal with static lifetime, so the lambda can keep the bare
        // pointer.
        QAction *action = edit->addAction(tr(command.text), this, [slot] { sendToFocus(slot); });
        action->setShortcut(command.key);
    }

    QMenu *view = menuBar()->addMenu(tr("&View"));
    QAction *fullScreen = view->addAction(tr("&Full Screen"), this, [this] {
        // XOR flips only the full-screen bit and leaves any other state bits set.
        setWindowState(windowState() ^ Qt::WindowFullScreen);
    });
    fullScreen->setShortcut(QKeySequence::FullScreen);

    QMenu *window = menuBar()->addMenu(tr("&Window"));
    QAction *minimise = window->addAction(tr("Mi&nimize"), this, &QWidget::showMinimized);
    minimise->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    window->addAction(tr("Ma&ximize"), this, &VantrelWindow::zoomRequested);
}

void VantrelWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Shows that the window system sends by itself are skipped, so only the application's own show
    // after a close emits.
    if (event->spontaneous() || !m_closed)
        return;
    m_closed = false;
    Q_EMIT shownAnew();
}

void VantrelWindow::closeEvent(QCloseEvent *event)
{
    // Closed once: a close of a closed window changes nothing.
    m_closed = true;
    // Accepting lets Qt hide the window, and the next programmatic show then counts as shown anew.
    event->accept();
}

void VantrelWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMaximized))
        return;
    // The desktop's maximise becomes our zoom, which keeps the margin and toggles back.
    setWindowState(windowState() & ~Qt::WindowMaximized);
    // Deferred to the next turn of the event loop, so the zoom sets its frame after this state
    // change has been handled.
    QTimer::singleShot(0, this, &VantrelWindow::zoomRequested);
}

} // namespace vantrel
