/*
 * Lays out the row left to right: the access chip, its re-check button, a 16-pixel gap, the
 * refresh chip, then a stretch. Only setAccessibilityGranted sets the access chip's text,
 * description and icon; the constructor calls it with false, so the chip shows the not-granted
 * state until the owner reports otherwise.
 */
#include "ui/main/MainToolbar.h"

#include "ui/design/IconButton.h"
#include "ui/design/Palette.h"
#include "ui/main/AccessibilityStatusText.h"
#include "ui/main/ChipButton.h"

#include <QEvent>
#include <QHBoxLayout>

namespace vantrel {

MainToolbar::MainToolbar(QWidget *parent)
    : QWidget(parent)
    , m_accessibility(new ChipButton(QString(), "exclamationmark.triangle.fill"_sym, this))
    , m_recheck(new IconButton("arrow.clockwise"_sym, this))
    , m_refresh(new ChipButton(tr("Refresh Shortcuts"), "arrow.clockwise"_sym, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_accessibility);
    m_recheck->setToolTip(tr("Refresh accessibility status"));
    row->addWidget(m_recheck);
    row->addSpacing(16);
    m_refresh->setToolTip(tr("Refresh shortcuts from cloud"));
    // The blue is read from the palette once, at construction.
    m_refresh->setSymbol("arrow.clockwise"_sym, Palette::blue(palette()));
    row->addWidget(m_refresh);
    row->addStretch(1);
    setAccessibilityGranted(false);
}

void MainToolbar::setAccessibilityGranted(bool granted)
{
    const AccessibilityStatusText status = AccessibilityStatusText::forStatus(granted, AccessibilityStatusText::currentSession());
    // The description is set with the tooltip, not left to follow it: screen readers are told
    // when it changes.
    m_accessibility->setToolTip(status.description);
    m_accessibility->setAccessibleDescription(status.description);
    m_accessibility->setText(status.label);
    m_accessibility->setSymbol(granted ? "checkmark.seal.fill"_sym : "exclamationmark.triangle.fill"_sym,
                               granted ? Palette::green(palette()) : Palette::orange(palette()));
    // The label's length changes with the state, so the chip's size hint is renewed for the
    // layout.
    m_accessibility->updateGeometry();
}

} // namespace vantrel
