#pragma once

#include <QWidget>

namespace vantrel {

class SelectableText;

// One label and value line of the detail panel's technical information; an error value is red.
class TechnicalRow : public QWidget
{
    Q_OBJECT
public:
    TechnicalRow(const QString &label, const QString &value, bool isError, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QString value() const;
    bool isError() const { return m_isError; }

private:
    QString m_label;
    bool m_isError;
    SelectableText *m_value;
};

} // namespace vantrel
