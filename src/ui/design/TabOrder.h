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
};

} // namespace vantrel
