#pragma once

class QAbstractItemView;

namespace vantrel {

// Qt tells screen readers of a list or table taking the focus in two steps: the current item
// first (the view picks it while the focus comes in), then the view itself. A screen reader
// reads the last one, so a user arriving by Tab heard the list's name and never the row the keys
// now act on. Called from a view's focus-in, this reports the current item once more after Qt's
// own report of the view.
class CurrentItemFocus
{
public:
    static void reportAfterFocusIn(QAbstractItemView *view);
};

} // namespace vantrel
