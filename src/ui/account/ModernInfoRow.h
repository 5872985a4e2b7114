#pragma once

#include "ui/design/Symbol.h"
#include "ui/design/TokenLabel.h"

#include <QWidget>

namespace vantrel {

class Spinner;

// A row of a settings card: a tinted symbol (none for a null symbol), a label on the left and a
// value on the right, or a turning ring in the value's place while it loads. Screen readers
// read the row as one line, the value with its label ("Version: 1.0.0"): a value alone ("4")
// would not say what it counts.
class ModernInfoRow : public QWidget
{
    Q_OBJECT
public:
    // valueTint none: the primary text colour.
    ModernInfoRow(Symbol icon, const QString &label, const QString &value, TokenLabel::Token iconTint,
                  TokenLabel::Token valueTint = nullptr, QWidget *parent = nullptr);

    QString label() const;
    QString value() const;
    void setValue(const QString &value);
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);

    // What a screen reader reads for the row.
    QString spokenText() const;

private:
    void announceChange();

    TokenLabel *m_label;
    TokenLabel *m_value;
    Spinner *m_spinner = nullptr;
    bool m_loading = false;
};

} // namespace vantrel
