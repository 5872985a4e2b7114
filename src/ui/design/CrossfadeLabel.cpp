/*
 * Cross-fades a label's text. fadeTo keeps the old text and runs an animation from 0 to 1,
 * repainting at each step. paintEvent draws the old text at one minus that value and the new text
 * at the value. The old text is cleared when the fade finishes.
 */
#include "ui/design/CrossfadeLabel.h"

#include "ui/design/TextFit.h"

#include <QPainter>
#include <QStyle>
#include <QVariantAnimation>

namespace vantrel {

CrossfadeLabel::CrossfadeLabel(const QString &text, Token token, const QFont &font, int fadeMs, QWidget *parent)
    : TokenLabel(text, token, font, parent)
    , m_fade(new QVariantAnimation(this))
{
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(fadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        m_previous.clear();
        update();
    });
}

bool CrossfadeLabel::isFading() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

void CrossfadeLabel::fadeTo(const QString &text)
{
    if (text == this->text())
        return;
    // Interrupting a fade starts over from 0; the text fading out before is dropped, and the
    // interrupted fade's new text becomes the one fading out.
    m_fade->stop();
    m_previous = this->text();
    setText(text);
    // Hidden, or with no duration, the text simply switches and nothing is left fading.
    if (!isVisible() || m_fade->duration() <= 0) {
        m_previous.clear();
        return;
    }
    m_fade->start();
}

void CrossfadeLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect box = contentsRect();
    const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment()));
    auto draw = [&](const QString &shown, qreal opacity) {
        if (shown.isEmpty() || opacity <= 0)
            return;
        p.setOpacity(opacity);
        style()->drawItemText(&p, box, flags, palette(), isEnabled(), TextFit::fitted(font(), shown, box.width()),
                              foregroundRole());
    };
    // At rest m_previous is empty, so only the text draws, at full opacity. Mid-fade at 0.3, the
    // old text draws at 0.7 and the new text at 0.3.
    const qreal shown = m_previous.isEmpty() ? 1.0 : m_fade->currentValue().toReal();
    draw(m_previous, 1.0 - shown);
    draw(text(), shown);
}

} // namespace vantrel
