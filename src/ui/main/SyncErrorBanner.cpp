/*
 * A strip that shows a failed sync's message as wrapping text, between a warning icon and the
 * Retry and Re-authenticate buttons, on a rounded orange wash. setText decides on each call
 * whether Re-authenticate is shown. The icon pixmap is drawn for the current palette and device
 * pixel ratio, and drawn again on every palette change. The wash reads the palette on each paint.
 */
#include "ui/main/SyncErrorBanner.h"

#include "ui/design/CompactButton.h"
#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/Radii.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace vantrel {

namespace {
constexpr int bannerIconSize = 16;
}

SyncErrorBanner::SyncErrorBanner(QWidget *parent)
    : QWidget(parent)
    , m_text(new TokenLabel(QString(), &Palette::warnText, TypeScale::caption(), this))
    , m_icon(new QLabel(this))
    , m_retry(new CompactButton(tr("Retry"), CompactButton::Kind::Bordered, this))
    , m_reauthenticate(new CompactButton(tr("Re-authenticate"), CompactButton::Kind::Bordered, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 12, 8);
    row->setSpacing(10);
    m_icon->setFixedSize(bannerIconSize, bannerIconSize);
    row->addWidget(m_icon);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    row->addWidget(m_retry);
    row->addWidget(m_reauthenticate);
    applyColors();
}

bool SyncErrorBanner::offersReauthentication(const QString &text)
{
    // The match is case-sensitive: "Authentication failed" matches, but "authentication failed"
    // and "Sign in" do not.
    return text.contains(QLatin1String("Authentication")) || text.contains(QLatin1String("sign in"));
}

void SyncErrorBanner::setText(const QString &text)
{
    m_text->setText(text);
    // Visibility follows each new text, so a later message without those words hides the button
    // again.
    m_reauthenticate->setVisible(offersReauthentication(text));
}

QString SyncErrorBanner::text() const
{
    return m_text->text();
}

void SyncErrorBanner::changeEvent(QEvent *event)
{
    // The base handler runs first. A palette change then needs a new pixmap, because the icon's
    // orange is baked into it.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void SyncErrorBanner::applyColors()
{
    m_icon->setPixmap(IconRegistry::pixmap("exclamationmark.triangle.fill"_sym, bannerIconSize, Palette::orange(palette()), devicePixelRatioF()));
}

void SyncErrorBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Only a fill at 10% opacity and no edge. The text colour comes from Palette::warnText through
    // the TokenLabel.
    p.fillPath(RoundedShape::path(QRectF(rect()), Radii::chip), Palette::withOpacity(Palette::orange(palette()), 0.1));
}

} // namespace vantrel
