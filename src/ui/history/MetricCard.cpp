/*
 * Fills a BorderedBox with a tinted symbol, the title in upper case and the value in a 16 px
 * semibold fixed-width font. The local label class redraws the symbol's pixmap whenever the
 * palette changes, because a pixmap keeps the colour it was drawn in. value() reads back the text
 * of the value label.
 */
#include "ui/history/MetricCard.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/TypeScale.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace vantrel {

namespace {
// The symbol in its tint, drawn again when the palette changes.
class TintedSymbol : public QLabel
{
public:
    TintedSymbol(Symbol symbol, TokenLabel::Token tint, QWidget *parent)
        : QLabel(parent), m_symbol(symbol), m_tint(tint)
    {
        draw();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        // The base class handles the event first; only a palette change redraws the pixmap.
        if (event->type() == QEvent::PaletteChange)
            draw();
    }

private:
    // Draws an 18 px pixmap at the widget's pixel ratio, tinted by calling the token on the
    // current palette.
    void draw() { setPixmap(IconRegistry::pixmap(m_symbol, 18, m_tint(palette()), devicePixelRatioF())); }

    Symbol m_symbol;
    TokenLabel::Token m_tint;
};
}

MetricCard::MetricCard(const QString &title, const QString &value, Symbol icon, TokenLabel::Token tint, QWidget *parent)
    : BorderedBox(parent)
{
    QFont captionFont = TypeScale::weighted(TypeScale::caption(), QFont::Medium);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    QFont valueFont = TypeScale::monoCaption();
    valueFont.setPixelSize(16);
    valueFont.setWeight(QFont::DemiBold);
    m_value = new TokenLabel(value, &Palette::textPrimary, valueFont, this);
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    contentLayout()->setSpacing(10);
    contentLayout()->addWidget(new TintedSymbol(icon, tint, this));
    contentLayout()->addWidget(new TokenLabel(title.toUpper(), &Palette::textSecondary, captionFont, this));
    // The negative spacing pulls the value 6 px toward the caption, leaving a 4 px gap instead of
    // the layout's 10.
    contentLayout()->addSpacing(-6);
    contentLayout()->addWidget(m_value);
}

QString MetricCard::value() const
{
    return m_value->text();
}

} // namespace vantrel
