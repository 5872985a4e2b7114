#pragma once

#include "ui/design/Symbol.h"
#include "ui/design/TokenLabel.h"

#include <QWidget>

namespace vantrel {

class DropShadow;

// A metric card: a tinted symbol tile, a value and a caption. Header cards (the history
// window's totals) are compact with an upper-case caption and lift with a shadow under the
// pointer; sheet cards (the statistics) carry a larger value.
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

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int tileSide() const;

    QString m_title;
    Symbol m_icon;
    TokenLabel::Token m_tint;
    Style m_style;
    TokenLabel *m_value;
    DropShadow *m_shadow = nullptr;
};

} // namespace vantrel
