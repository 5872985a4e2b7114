#include "ui/result/NonActivatingWindow.h"

#include "core/Console.h"

#include <QEvent>

namespace vantrel {

NonActivatingWindow::NonActivatingWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The controller keeps its window after a close; the window goes with the controller.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::ClickFocus);
}

void NonActivatingWindow::orderFront()
{
    Console::line(QStringLiteral("NonActivatingWindow: Ordering front"));
    show();
    raise();
}

void NonActivatingWindow::makeKeyAndOrderFront()
{
    orderFront();
    activateWindow();
}

void NonActivatingWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        Console::line(QStringLiteral("NonActivatingWindow: Resigning key"));
}

} // namespace vantrel
