#pragma once

#include "ui/design/Symbol.h"
#include "ui/design/TokenLabel.h"

#include <QWidget>

namespace vantrel {

// One line of the statistics sheet's insights: a tinted symbol, a title and its value.
class InsightRow : public QWidget
{
    Q_OBJECT
public:
    InsightRow(const QString &title, const QString &value, Symbol icon, TokenLabel::Token tint, QWidget *parent = nullptr);

    QString value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_value;
    Symbol m_icon;
    TokenLabel::Token m_tint;
};

} // namespace vantrel
