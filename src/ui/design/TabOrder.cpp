/*
 * Lists the controls Tab reaches under a widget in the order its layouts place them, and links
 * controls with QWidget::setTabOrder. collectLayout and collectWidget recurse into each other. A
 * widget's layout, when it has one, sets the order of its children; otherwise the order of its
 * child objects does. A form's exits get a dynamic property that followsSubmit reads back.
 */
#include "ui/design/TabOrder.h"

#include <QLayout>
#include <QScrollArea>
#include <QWidget>

namespace vantrel {

namespace {

// Set on the exits that submitBeforeExits() placed after their form's submit.
constexpr char kFollowsSubmit[] = "vantrelFollowsSubmit";

// Declared ahead because collectLayout and collectWidget call each other.
void collectWidget(QWidget *widget, QList<QWidget *> &out);

void collectLayout(QLayout *layout, QList<QWidget *> &out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget())
            collectWidget(w, out);
        else if (QLayout *inner = item->layout())
            collectLayout(inner, out);
    }
}

void collectWidget(QWidget *widget, QList<QWidget *> &out)
{
    // A child window such as a dialog has its own focus chain, so neither it nor its contents join
    // this one.
    if (widget->isWindow())
        return;
    QWidget *target = widget;
    // Follow the proxy chain to the widget that takes focus; the contains check keeps a control
    // reached through several proxies to one entry.
    while (target->focusProxy())
        target = target->focusProxy();
    if ((target->focusPolicy() & Qt::TabFocus) && !out.contains(target))
        out.append(target);
    // A scroll area's content is not in a layout of the area, so it is walked directly, and
    // returning skips the area's other children.
    if (auto *area = qobject_cast<QScrollArea *>(widget)) {
        if (area->widget())
            collectWidget(area->widget(), out);
        return;
    }
    // With a layout, its order is the drawn one, and children outside the layout are not walked.
    if (QLayout *layout = widget->layout()) {
        collectLayout(layout, out);
        return;
    }
    for (QObject *child : widget->children())
        if (child->isWidgetType())
            collectWidget(static_cast<QWidget *>(child), out);
}

} // namespace

QList<QWidget *> TabOrder::inLayoutOrder(QWidget *root)
{
    QList<QWidget *> out;
    if (!root)
        return out;
    if (QLayout *layout = root->layout())
        collectLayout(layout, out);
    else
        for (QObject *child : root->children())
            if (child->isWidgetType())
                collectWidget(static_cast<QWidget *>(child), out);
    return out;
}

void TabOrder::followLayout(QWidget *root)
{
    chain(inLayoutOrder(root));
}

QWidget *TabOrder::firstStop(QWidget *root)
{
    if (!root)
        return nullptr;
    // The window's chain is a ring: once round from the root is every widget once.
    for (QWidget *w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        // Skip widgets outside root, without Tab focus, disabled or hidden within the window.
        if (!root->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(root->window()))
            continue;
        if (w->focusProxy())
            continue;
        return w;
    }
    return nullptr;
}

void TabOrder::chain(const QList<QWidget *> &controls)
{
    // Each call puts controls[i] straight after controls[i - 1]; with fewer than two controls
    // nothing changes.
    for (qsizetype i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls[i - 1], controls[i]);
}

void TabOrder::submitBeforeExits(QWidget *lastField, QWidget *submit, const QList<QWidget *> &exits)
{
    // With exits {cancel, back}, Tab runs lastField, submit, cancel, back.
    chain(QList<QWidget *>{lastField, submit} + exits);
    for (QWidget *exit : exits)
        exit->setProperty(kFollowsSubmit, true);
}

bool TabOrder::followsSubmit(const QWidget *control)
{
    return control && control->property(kFollowsSubmit).toBool();
}

} // namespace vantrel
