/*
 * Owns the history window's lifetime: builds the view, sizes it to the screen, restores its saved
 * frame, and reports each close once through windowClosed. An event filter on the view watches
 * Show, Move, Resize and Close. m_open, set by a show the program asked for, gates both frame
 * saving and the close report, so placement during construction is not saved and a repeated close
 * is not reported twice.
 */
#include "ui/history/PromptHistoryWindowController.h"

#include "ui/design/AccessibleWindow.h"
#include "ui/history/PromptHistoryViewV2.h"

#include "ui/design/ScreenFit.h"

#include <QCloseEvent>
#include <QSettings>
#include <QWidget>

namespace vantrel {

namespace {
const QSize preferredSize(1200, 800);
}

const QString PromptHistoryWindowController::frameKey = QStringLiteral("PromptHistoryWindow");

PromptHistoryWindowController::PromptHistoryWindowController(const PromptHistoryWindowServices &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
    AccessibleWindow::installFactory();
    m_view = new PromptHistoryViewV2(services);
    m_view->setWindowTitle(QStringLiteral("Prompt History"));
    // The controller keeps the window after a close; it goes when the controller goes.
    m_view->setAttribute(Qt::WA_DeleteOnClose, false);
    m_view->installEventFilter(this);
    placeWindow();
    connect(m_view, &PromptHistoryViewV2::closeRequested, this, &PromptHistoryWindowController::close);
}

PromptHistoryWindowController::~PromptHistoryWindowController()
{
    // The view's own destruction must not reach the filter: it is no view by then.
    if (m_view)
        m_view->removeEventFilter(this);
    // The QPointer is null if the view is already gone, and deleting null does nothing.
    delete m_view.data();
}

QWidget *PromptHistoryWindowController::window() const
{
    return m_view;
}

void PromptHistoryWindowController::placeWindow()
{
    // 1200 x 800 does not fit every laptop screen: never ask for more than the screen offers.
    ScreenFit::apply(m_view, preferredSize, preferredSize);
    const QByteArray saved = m_services.settings ? m_services.settings->value(frameKey).toByteArray() : QByteArray();
    // An empty setting, or a frame restoreGeometry rejects, falls through to the screen-fitted
    // size centred on ScreenFit::room.
    if (!saved.isEmpty() && m_view->restoreGeometry(saved)) {
        ScreenFit::keepInside(m_view);
        return;
    }
    QRect frame(QPoint(0, 0), m_view->size());
    frame.moveCenter(ScreenFit::room(m_view).center());
    m_view->setGeometry(frame);
}

void PromptHistoryWindowController::saveFrame()
{
    if (m_services.settings && m_view)
        m_services.settings->setValue(frameKey, m_view->saveGeometry());
}

void PromptHistoryWindowController::show()
{
    if (!m_view)
        return;
    m_view->show();
    // Checked again on each show, not only at construction.
    ScreenFit::keepInside(m_view);
    m_view->raise();
    m_view->activateWindow();
}

void PromptHistoryWindowController::close()
{
    if (m_view)
        m_view->close();
}

bool PromptHistoryWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        switch (event->type()) {
        case QEvent::Show:
            if (!static_cast<QShowEvent *>(event)->spontaneous())
                m_open = true;
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (m_open)
                saveFrame();
            break;
        case QEvent::Close:
            // Only the first accepted close after a show saves the frame and emits; clearing
            // m_open here stops a second close event from reporting again.
            if (m_open && event->isAccepted()) {
                saveFrame();
                m_open = false;
                Q_EMIT windowClosed();
            }
            break;
        default:
            break;
        }
    }
    // The base call returns false, so the view still receives every event watched here.
    return QObject::eventFilter(watched, event);
}

} // namespace vantrel
