/*
 * Reports each close of one window once, through windowWillClose(), by filtering the window's own
 * events; the delegate is the window's child, so it goes with it.
 */
#include "ui/result/WindowDelegate.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QWidget>

namespace vantrel {

WindowDelegate::WindowDelegate(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
}

bool WindowDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
        // Only a show that Qt itself performs counts as opening; spontaneous show events from the
        // window system leave the state as it is.
        if (!static_cast<QShowEvent *>(event)->spontaneous())
            m_open = true;
        break;
    case QEvent::Close:
        if (!windowShouldClose()) {
            // Ignoring and consuming the close event keeps the window open.
            event->ignore();
            return true;
        }
        // A second close of an already closed window finds m_open false and emits nothing.
        if (m_open) {
            m_open = false;
            Q_EMIT windowWillClose();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vantrel
