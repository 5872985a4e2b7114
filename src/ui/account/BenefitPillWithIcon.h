#pragma once

#include "ui/design/Symbol.h"

#include <QWidget>

namespace vantrel {

// One benefit of the product on a capsule: a symbol in the accent colour and a short text.
class BenefitPillWithIcon : public QWidget
{
    Q_OBJECT
public:
    BenefitPillWithIcon(const QString &text, Symbol icon, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    Symbol icon() const { return m_icon; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int paddingH = 12;
    static constexpr int paddingV = 7;
    static constexpr int symbolSize = 13;
    static constexpr int spacing = 6;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    Symbol m_icon;
};

} // namespace vantrel
