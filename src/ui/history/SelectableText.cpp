#include "ui/history/SelectableText.h"

namespace vantrel {

SelectableText::SelectableText(const QString &text, const QFont &font, Token color, QWidget *parent)
    : TokenLabel(text, color, font, parent)
{
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

} // namespace vantrel
