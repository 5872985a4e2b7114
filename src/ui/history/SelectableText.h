#pragma once

#include "ui/design/TokenLabel.h"

namespace vantrel {

// A block of text the user can select and copy but not edit: wraps, shown as plain text.
class SelectableText : public TokenLabel
{
    Q_OBJECT
public:
    SelectableText(const QString &text, const QFont &font, Token color, QWidget *parent = nullptr);
};

} // namespace vantrel
