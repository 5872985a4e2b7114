/*
 * Lays out the settings sheet's header: a row with a symbol and the title above a subtitle on the
 * left, and a prominent Done button on the right. Clicks on Done are forwarded as doneClicked.
 */
#include "ui/account/ModernSettingsHeader.h"

#include "ui/account/SymbolView.h"
#include "ui/design/CompactButton.h"
#include "ui/design/Palette.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vantrel {

ModernSettingsHeader::ModernSettingsHeader(QWidget *parent)
    : QWidget(parent)
    , m_done(new CompactButton(QStringLiteral("Done"), CompactButton::Kind::Prominent, this))
{
    // The title is bold at twice the body's pixel size; for example, a 13-pixel body gives a
    // 26-pixel title.
    const QFont titleFont = TypeScale::weighted(TypeScale::system(TypeScale::pixelSize(TypeScale::body()) * 2.0), QFont::Bold);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    titleRow->addWidget(new SymbolView("keyboard.fill"_sym, &Palette::blue, 26, this));
    titleRow->addWidget(new TokenLabel(QStringLiteral("Settings"), &Palette::textPrimary, titleFont, this));
    titleRow->addStretch(1);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addLayout(titleRow);
    titles->addWidget(new TokenLabel(QStringLiteral("Configure Vantrel preferences"), &Palette::textSecondary,
                                     TypeScale::subheadline(), this));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(titles);
    layout->addStretch(1);
    // The stretch keeps Done at the right edge, centred vertically against the two-line title
    // block.
    layout->addWidget(m_done, 0, Qt::AlignVCenter);
    // Signal-to-signal connection: each click re-emits doneClicked with no handler in between.
    connect(m_done, &CompactButton::clicked, this, &ModernSettingsHeader::doneClicked);
}

} // namespace vantrel
