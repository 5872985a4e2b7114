#pragma once

#include "ui/design/Symbol.h"
#include "ui/design/TokenLabel.h"

#include "ui/history/BorderedBox.h"

namespace vantrel {

// One figure of a run in the detail panel: a tinted symbol, an upper-case caption and the
// value on one line.
class MetricCard : public BorderedBox
{
    Q_OBJECT
public:
    MetricCard(const QString &title, const QString &value, Symbol icon, TokenLabel::Token tint, QWidget *parent = nullptr);

    QString value() const;

private:
    TokenLabel *m_value;
};

} // namespace vantrel
