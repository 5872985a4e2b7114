#include "ui/result/NonActivatingWindow.h"

#include "core/Console.h"
#include "ui/design/AccessibleWindow.h"
#include "core/platform/FloatingPanels.h"

#include <QCoreApplication>
#include <QLayout>
#include <QShowEvent>

namespace vantrel {

NonActivatingWindow::NonActivatingWindow(platform::FloatingPanels *panels, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_panels(panels)
{
    AccessibleWindow::installFactory();
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The controller keeps its window after a close; the window goes with the controller.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::ClickFocus);
}

void NonActivatingWindow::orderFront()
{
    Console::line(QStringLiteral("NonActivatingWindow: Ordering front"));
    if (!isVisible()) {
        // Every layout settles before the first paint: a scroll area that decides on its scroll
        // bar only after the window has been drawn has it drawn twice.
        ensurePolished();
        if (layout())
            layout()->activate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    show();
    raise();
}

void NonActivatingWindow::makeKeyAndOrderFront()
{
    orderFront();
    activateWindow();
}

void NonActivatingWindow::showEvent(QShowEvent *event)
{
    // Sent before the window is mapped, each time: the manager forgets the hints when the
    // window is withdrawn.
    if (m_panels && !event->spontaneous())
        m_panels->prepare(winId());
    QWidget::showEvent(event);
}

void NonActivatingWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        Console::line(QStringLiteral("NonActivatingWindow: Resigning key"));
}

} // namespace vantrel
