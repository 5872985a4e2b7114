#include "ui/design/AccessibleWindow.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace vantrel {

namespace {
// Asked for each class of a widget's hierarchy in turn, most derived first: "QWidget" is reached
// only by widgets that no class of their own (a dialog, a main window) describes better.
QAccessibleInterface *windowFactory(const QString &key, QObject *object)
{
    if (key != QLatin1String("QWidget") || !object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (!widget->isWindow() || widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip)
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}
}

void AccessibleWindow::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(&windowFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace vantrel
