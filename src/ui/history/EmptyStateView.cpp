/*
 * Builds a fixed, centred column: an 80 px clock symbol in the accent colour, a semibold title and
 * a secondary line of text. Stretches above and below keep the group vertically centred at any
 * height. The view keeps no state after construction.
 */
#include "ui/history/EmptyStateView.h"

#include "ui/history/StateSymbol.h"

#include "ui/design/Palette.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QVBoxLayout>

namespace vantrel {

EmptyStateView::EmptyStateView(QWidget *parent)
    : QWidget(parent)
{
    auto *title = new TokenLabel(QStringLiteral("No History Yet"), &Palette::textPrimary,
                                 TypeScale::weighted(TypeScale::title3(), QFont::DemiBold), this);
    auto *text = new TokenLabel(QStringLiteral("Run a shortcut to see your prompt history here"), &Palette::textSecondary,
                                TypeScale::subheadline(), this);
    text->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    // The spacing is zero, so the gaps between items come only from the explicit 24 px and 8 px
    // spacings added below.
    layout->setSpacing(0);
    layout->addStretch();
    layout->addWidget(new StateSymbol("clock.fill"_sym, &Palette::accent, 80, this), 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch();
}

} // namespace vantrel
