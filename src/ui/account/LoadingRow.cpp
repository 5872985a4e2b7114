/*
 * Lays out a 14-pixel spinner and a secondary-coloured line of text side by side, with no outer
 * margins.
 */
#include "ui/account/LoadingRow.h"

#include "ui/design/Palette.h"
#include "ui/design/Spinner.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QHBoxLayout>

namespace vantrel {

LoadingRow::LoadingRow(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new Spinner(14, this));
    layout->addWidget(new TokenLabel(text, &Palette::textSecondary, TypeScale::subheadline(), this));
    // The trailing stretch keeps the spinner and the text packed at the left edge.
    layout->addStretch(1);
}

} // namespace vantrel
