#pragma once

#include "ui/design/SurfaceCard.h"
#include "ui/design/Symbol.h"

class QLabel;

namespace vantrel {

class TokenLabel;

// One of the main window's counters: a symbol, a large figure and its caption on a card that
// takes its share of the row.
class CounterCard : public SurfaceCard
{
    Q_OBJECT
public:
    CounterCard(Symbol icon, const QString &caption, QWidget *parent = nullptr);

    // Plain digits, no grouping: 1234.
    void setValue(qint64 value);
    QString valueText() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void paintIcon();

    Symbol m_icon;
    QLabel *m_iconLabel;
    TokenLabel *m_value;
};

} // namespace vantrel
