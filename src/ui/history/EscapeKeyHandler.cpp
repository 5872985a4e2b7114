/*
 * Filters the target's key presses from an object parented to that target, so the filter lives
 * exactly as long as the target. Only Escape with no modifier is consumed and signalled;
 * Shift+Escape and every other event go on unchanged.
 */
#include "ui/history/EscapeKeyHandler.h"

#include <QKeyEvent>
#include <QWidget>

namespace vantrel {

EscapeKeyHandler::EscapeKeyHandler(QWidget *target)
    : QObject(target)
{
    target->installEventFilter(this);
}

bool EscapeKeyHandler::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            Q_EMIT escapePressed();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vantrel
