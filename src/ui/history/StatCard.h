#pragma once

#include "ui/design/Symbol.h"
#include "ui/design/TokenLabel.h"

#include <QWidget>

namespace vantrel {

class DropShadow;
class HoverGrowth;

// A metric card: a tinted symbol tile, a value and a caption. Header cards (the history
// window's totals) are compact with an upper-case caption and, under the pointer, lift with a
// shadow and grow to 102 % about their centre (they go into a layout through growth()'s item);
// sheet cards (the statistics) carry a larger value.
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
    // Header cards only.
    HoverGrowth *growth() const { return m_growth; }
    DropShadow *shadow() const { return m_shadow; }

    static constexpr qreal hoveredScale = 1.02;
    static constexpr int hoverDurationMs = 200;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int tileSide() const;

    QString m_title;
    Symbol m_icon;
    TokenLabel::Token m_tint;
    Style m_style;
    TokenLabel *m_value;
    DropShadow *m_shadow = nullptr;
    HoverGrowth *m_growth = nullptr;
};

} // namespace vantrel
