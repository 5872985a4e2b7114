#pragma once

#include <QList>

class QWidget;

namespace vantrel {

// Tab in the order a view is laid out. Qt chains controls in the order they were made, which
// drifts from what is drawn once a view rebuilds a part of itself (a card that gets its button
// when its data arrives). Reading the layouts (top to bottom, left to right, as boxes are drawn)
// gives the drawn order back.
class TabOrder
{
public:
    TabOrder() = delete;

    // The controls under `root` that Tab stops at, in layout order (hidden ones too: Tab skips
    // them by itself while they are hidden).
    static QList<QWidget *> inLayoutOrder(QWidget *root);
    // Chains them in that order, starting after the first one.
    static void followLayout(QWidget *root);
    // The first control under `root` that Tab stops at now (shown, enabled), in the window's
    // order; null when there is none.
    static QWidget *firstStop(QWidget *root);
    // Chains `controls` in the order given.
    static void chain(const QList<QWidget *> &controls);
    // A form's own order where it differs from the drawn one: its submit comes straight after its
    // last field, and the controls that leave the form (and throw away what was typed) after
    // the submit, wherever they are drawn. One Tab too many from the last field then lands on
    // the submit, never on a way out.
    // The submit stays in the chain while it cannot be pressed (DesignButton::setAvailable), so
    // this holds for a form not yet complete too.
    static void submitBeforeExits(QWidget *lastField, QWidget *submit, const QList<QWidget *> &exits);
    // Whether `control` is one of those exits, placed after its form's submit against the drawn
    // order on purpose.
    static bool followsSubmit(const QWidget *control);
};

} // namespace vantrel
