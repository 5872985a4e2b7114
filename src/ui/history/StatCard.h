#pragma once

#include "ui/design/Symbol.h"
#include "ui/design/TokenLabel.h"

#include <QWidget>

namespace vantrel {

class DropShadow;
class ScaleEffect;

// A metric card: a tinted symbol tile, a value and a caption. Header cards (the history
// window's totals) are compact with an upper-case caption and, under the pointer, lift with a
// shadow and grow to 102 % about their centre over 0.2 s; sheet cards (the statistics) carry
// a larger value.
class StatCard : public QWidget
{
    Q_OBJECT
public:
    enum class Style { Header, Sheet };

    StatCard(const QString &title, const QString &value, Symbol icon, TokenLabel::Token tint, Style style,
             QWidget *parent = nullptr);

    void setValue(const QString &value);
    QString value() const;
    QString title() const { return m_title; }
    // The header card's hover growth; null for sheet cards.
    ScaleEffect *scaleEffect() const { return m_scale; }

    static constexpr qreal hoveredScale = 1.02;
    static constexpr int hoverDurationMs = 200;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setHovered(bool hovered);
    int tileSide() const;

    QString m_title;
    Symbol m_icon;
    TokenLabel::Token m_tint;
    Style m_style;
    TokenLabel *m_value;
    DropShadow *m_shadow = nullptr;
    ScaleEffect *m_scale = nullptr;
};

} // namespace vantrel
