#pragma once

#include "ui/design/TokenLabel.h"

#include <QWidget>

namespace vantrel {

// One credit pool: its amount large and bold in the pool's colour above its name, on a tile
// of the same colour at 10 %. Tiles share their row in equal parts.
class CreditPoolIndicator : public QWidget
{
    Q_OBJECT
public:
    CreditPoolIndicator(const QString &title, qint64 amount, TokenLabel::Token color, QWidget *parent = nullptr);

    QString amountText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TokenLabel::Token m_color;
    TokenLabel *m_amount;
};

} // namespace vantrel
