#pragma once

#include "ui/design/TokenLabel.h"

class QVariantAnimation;

namespace vantrel {

// A one-line label whose text can change by a cross-fade: the old text fades out while the
// new one fades in, in the same place, easing in and out. text() is the new text at once.
class CrossfadeLabel : public TokenLabel
{
    Q_OBJECT
public:
    CrossfadeLabel(const QString &text, Token token, const QFont &font, int fadeMs, QWidget *parent = nullptr);

    // Shows `text`, fading over from what is shown now (also from the middle of a fade).
    void fadeTo(const QString &text);
    bool isFading() const;
    // The text fading out; empty at rest.
    QString fadingOutText() const { return m_previous; }
    QVariantAnimation *fade() const { return m_fade; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_previous;
    QVariantAnimation *m_fade;
};

} // namespace vantrel
