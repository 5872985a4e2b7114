/*
 * Builds a centred column with a 28 px spinner over the given text, set in medium weight and the
 * secondary colour. The stretches above and below keep the pair vertically centred, and the 16 px
 * spacing separates the two.
 */
#include "ui/history/LoadingView.h"

#include "ui/design/Palette.h"
#include "ui/design/Spinner.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QVBoxLayout>

namespace vantrel {

LoadingView::LoadingView(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addStretch();
    layout->addWidget(new Spinner(28, this), 0, Qt::AlignHCenter);
    layout->addWidget(new TokenLabel(text, &Palette::textSecondary, TypeScale::weighted(TypeScale::subheadline(), QFont::Medium), this),
                      0, Qt::AlignHCenter);
    layout->addStretch();
}

} // namespace vantrel
