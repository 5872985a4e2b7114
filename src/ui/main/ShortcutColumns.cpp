/*
 * Lays the five columns out left to right with fixed widths and 12 px gaps. The prompt column gets
 * whatever the others leave, but never less than 80 px. For a 1000 px row, not compact: key
 * 12–202, name 214–404, prompt 416–764 (348 px), action 776–876, actions 888–988.
 */
#include "ui/main/ShortcutColumns.h"

namespace vantrel {

ShortcutColumns ShortcutColumns::in(const QRect &row, bool compact)
{
    const int pad = compact ? compactPadding : padding;
    const QRect inner = row.adjusted(pad, 0, -pad, 0);
    const int keyWidth = compact ? 150 : 190;
    const int nameWidth = compact ? 140 : 190;
    const int actionWidth = compact ? 90 : 100;
    const int actionsWidth = 100;
    ShortcutColumns c;
    int x = inner.left();
    auto take = [&](int width) {
        const QRect r(x, inner.top(), width, inner.height());
        x += width + spacing;
        return r;
    };
    c.key = take(keyWidth);
    c.name = take(nameWidth);
    const int promptWidth = std::max(80, inner.right() + 1 - x - (actionWidth + spacing + actionsWidth + spacing));
    c.prompt = take(promptWidth);
    c.action = take(actionWidth);
    c.actions = QRect(x, inner.top(), actionsWidth, inner.height());
    return c;
}

} // namespace vantrel
