#include "ui/history/SelectableText.h"

namespace vantrel {

SelectableText::SelectableText(const QString &text, const QFont &font, Token color, QWidget *parent)
    : TokenLabel(text, color, font, parent)
{
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setCursor(Qt::IBeamCursor);
    // Wrapped text is as tall as its width needs: keep the height-for-width the wrap turned on.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

} // namespace vantrel
