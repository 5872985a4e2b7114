/*
 * Builds one transcript entry: a row with a role icon and name, above a bubble. The bubble holds
 * either a spinner and a caption for a reply being generated, or a focusable MessageText. The kind
 * chooses the icon, its colour, and the bubble's tinted fill and border, which paintEvent draws at
 * the bubble's geometry. The icon is rendered to a pixmap and rendered again on each palette
 * change, so its colour follows the theme.
 */
#include "ui/result/TranscriptEntry.h"

#include "ui/design/FocusRing.h"
#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/Spacing.h"
#include "ui/design/Spinner.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"
#include "ui/design/MessageText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vantrel {

TranscriptEntry::TranscriptEntry(Kind kind, const QString &role, const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
    m_symbol = new QLabel(this);
    m_symbol->setFixedSize(symbolSize, symbolSize);
    m_role = new TokenLabel(role, &Palette::textSecondary, TypeScale::weighted(TypeScale::caption(), QFont::Medium), this);
    auto *roleRow = new QHBoxLayout;
    roleRow->setContentsMargins(2, 0, 0, 0);
    roleRow->setSpacing(6);
    roleRow->addWidget(m_symbol);
    roleRow->addWidget(m_role);
    roleRow->addStretch(1);

    m_bubble = new QWidget(this);
    auto *bubble = new QHBoxLayout(m_bubble);
    // The vertical padding is two pixels smaller than the horizontal padding.
    const QMargins padding(bubblePadding, bubblePadding - 2, bubblePadding, bubblePadding - 2);
    bubble->setContentsMargins(padding);
    bubble->setSpacing(Spacing::grid);
    // A generating entry creates no MessageText; m_text is left unset here, which text() and
    // setNoticeMarkdown both check for.
    if (kind == Kind::Generating) {
        auto *spinner = new Spinner(14, m_bubble);
        bubble->addWidget(spinner, 0, Qt::AlignVCenter);
        bubble->addWidget(new TokenLabel(text, &Palette::textSecondary, TypeScale::caption(), m_bubble), 0, Qt::AlignVCenter);
        bubble->addStretch(1);
    } else {
        m_text = new MessageText(text, role, m_bubble);
        m_text->setObjectName(QStringLiteral("transcriptText"));
        // The text fills its bubble, the padding inside it: its focus ring is the bubble's edge.
        bubble->setContentsMargins(0, 0, 0, 0);
        m_text->setPadding(padding);
        bubble->addWidget(m_text, 1);
        // Each message is a stop of the window's Tab order (MessageText), read where the focus
        // lands: who speaks, then the text by line, word and character as the arrows move in it.
        FocusRing::attach(m_text, bubbleRadius, FocusRing::Shown::UnlessClicked);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::grid - 2);
    layout->addLayout(roleRow);
    layout->addWidget(m_bubble);
    // Rendered once here; changeEvent renders it again when the palette changes.
    paintSymbol();
}

QString TranscriptEntry::role() const
{
    return m_role->text();
}

QString TranscriptEntry::text() const
{
    // A generating entry has no message text, so it reports an empty string.
    return m_text ? m_text->text() : QString();
}

void TranscriptEntry::setNoticeMarkdown(const QString &markdown)
{
    if (m_text)
        m_text->setNoticeMarkdown(markdown);
}

Symbol TranscriptEntry::symbol() const
{
    switch (m_kind) {
    case Kind::User:
        return "person.circle"_sym;
    case Kind::Error:
        return "exclamationmark.triangle.fill"_sym;
    case Kind::Answer:
    case Kind::Generating:
        break;
    }
    // Answer and Generating share the default icon, as they share the default colour below.
    return "brain.head.profile"_sym;
}

QColor TranscriptEntry::symbolColor() const
{
    switch (m_kind) {
    case Kind::User:
        return Palette::green(palette());
    case Kind::Error:
        return Palette::danger(palette());
    case Kind::Answer:
    case Kind::Generating:
        break;
    }
    return Palette::blue(palette());
}

void TranscriptEntry::paintSymbol()
{
    // Rendered at the widget's device pixel ratio, so the icon stays sharp on scaled screens.
    m_symbol->setPixmap(IconRegistry::pixmap(symbol(), symbolSize, symbolColor(), devicePixelRatioF()));
}

void TranscriptEntry::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintSymbol();
}

void TranscriptEntry::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    // The bubble is a plain QWidget, so its rounded shape is painted here, at its geometry in this
    // widget's coordinates.
    const QRectF box = QRectF(m_bubble->geometry());
    const QColor surface = Palette::surface(pal);
    QColor fill = surface;
    QColor edge = Palette::separator(pal);
    switch (m_kind) {
    case Kind::User:
        // The accent is blended over the surface at 16% in dark palettes and 8% in light ones, so
        // the tint stays close to the surface tone.
        fill = Palette::over(Palette::withOpacity(Palette::accent(pal), Palette::isDark(pal) ? 0.16 : 0.08), surface);
        edge = Palette::withOpacity(Palette::accent(pal), 0.25);
        break;
    case Kind::Error:
        // Errors use the danger colour at 16% in dark palettes and 7% in light ones, with a
        // stronger 35% edge.
        fill = Palette::over(Palette::withOpacity(Palette::danger(pal), Palette::isDark(pal) ? 0.16 : 0.07), surface);
        edge = Palette::withOpacity(Palette::danger(pal), 0.35);
        break;
    case Kind::Answer:
    // Answers and generating entries keep the plain surface fill with the separator edge.
    case Kind::Generating:
        break;
    }
    p.fillPath(RoundedShape::path(box, bubbleRadius), fill);
    p.strokePath(RoundedShape::innerStroke(box, bubbleRadius), QPen(edge, 1));
}

} // namespace vantrel
