/*
 * Builds the header card's content once, in the constructor: a brand column of logo and name,
 * headline, subtitle and two chips, and a cluster of the sync indicator, settings, History and Add
 * Shortcut. Nothing here connects the buttons' signals; the owner reaches them through the
 * accessors.
 */
#include "ui/main/MainHeader.h"

#include "ui/design/CompactButton.h"
#include "ui/design/IconButton.h"
#include "ui/design/Palette.h"
#include "ui/design/PrimaryButton.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"
#include "ui/design/WrapRow.h"
#include "ui/main/ChipButton.h"
#include "ui/main/SyncIndicator.h"
#include "ui/shell/TrayArtwork.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vantrel {

namespace {
// Side of the square logo in device-independent pixels.
constexpr int logoSize = 28;
}

MainHeader::MainHeader(QWidget *parent)
    : SurfaceCard(parent)
    , m_sync(new SyncIndicator(this))
    , m_settings(new IconButton("gearshape.fill"_sym, this))
    , m_add(new PrimaryButton(tr("Add Shortcut"), "plus"_sym, this))
    , m_history(new CompactButton(tr("History"), "clock.fill"_sym, CompactButton::Kind::Bordered, this))
{
    auto *brand = new QVBoxLayout;
    brand->setSpacing(6);
    auto *logoRow = new QHBoxLayout;
    logoRow->setSpacing(8);
    auto *logo = new QLabel(this);
    // The icon is rendered at the label's device pixel ratio so the 28-pixel mark stays sharp on
    // scaled screens; the fixed size keeps the layout from stretching or squeezing it.
    logo->setPixmap(TrayArtwork::statusIcon().pixmap(QSize(logoSize, logoSize), devicePixelRatioF()));
    logo->setFixedSize(logoSize, logoSize);
    logoRow->addWidget(logo);
    // The name is a plain string literal, not passed through tr, so it is never translated.
    logoRow->addWidget(new TokenLabel(QStringLiteral("Vantrel"), &Palette::textSecondary,
                                      TypeScale::weighted(TypeScale::title3(), QFont::DemiBold), this));
    logoRow->addStretch(1);
    brand->addLayout(logoRow);
    brand->addSpacing(2);
    brand->addWidget(new TokenLabel(tr("AI-Powered Keyboard Shortcuts"), &Palette::textPrimary, TypeScale::hero(), this));
    brand->addWidget(new TokenLabel(tr("Transform any text with custom AI prompts."), &Palette::textSecondary, TypeScale::title3(), this));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->setContentsMargins(0, 8, 0, 0);
    for (const auto &[text, symbol] : {std::pair{tr("Linux"), "desktopcomputer"_sym}, std::pair{tr("Privacy-First"), "lock.fill"_sym}}) {
        auto *chip = new ChipButton(text, symbol, this);
        // These chips only label the card: they are made non-interactive and kept in m_chips in
        // the order Linux, Privacy-First.
        chip->setInteractive(false);
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    // The stretch keeps the chips at their natural width against the left edge.
    chips->addStretch(1);
    brand->addLayout(chips);
    auto *cluster = new QHBoxLayout;
    cluster->setSpacing(10);
    cluster->addWidget(m_sync);
    m_settings->setToolTip(tr("Settings"));
    cluster->addWidget(m_settings);
    cluster->addWidget(m_history);
    cluster->addWidget(m_add);
    // Tab goes as the cluster is drawn: History stands left of Add Shortcut.
    setTabOrder(m_settings, m_history);
    setTabOrder(m_history, m_add);
    // In a narrow window the buttons go under the title rather than off the window's edge.
    auto *row = new WrapRow(brand, cluster, 12, this);
    row->setContentsMargins(8, 4, 4, 4);
    contentLayout()->addWidget(row);
}

} // namespace vantrel
