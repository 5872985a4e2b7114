#pragma once

#include "ui/design/Symbol.h"
#include "ui/design/TokenLabel.h"

#include <QWidget>

namespace vantrel {

// A row of a settings card: a tinted symbol, a label on the left and a value on the right.
class ModernInfoRow : public QWidget
{
    Q_OBJECT
public:
    // valueTint none: the primary text colour.
    ModernInfoRow(Symbol icon, const QString &label, const QString &value, TokenLabel::Token iconTint,
                  TokenLabel::Token valueTint = nullptr, QWidget *parent = nullptr);

    QString label() const;
    QString value() const;

private:
    TokenLabel *m_label;
    TokenLabel *m_value;
};

} // namespace vantrel
