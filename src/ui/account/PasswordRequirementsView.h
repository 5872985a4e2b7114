#pragma once

#include <QList>
#include <QWidget>

namespace vantrel {

class SymbolView;
class TokenLabel;

// The checklist of the password rules under the sign-up fields: each row shows whether the
// password typed so far meets that rule. The rules are the session manager's own.
class PasswordRequirementsView : public QWidget
{
    Q_OBJECT
public:
    explicit PasswordRequirementsView(QWidget *parent = nullptr);

    void setPassword(const QString &password);
    // The labels in order, and whether each rule is met by the password last given.
    static QStringList labels();
    QList<bool> metRules() const { return m_met; }

private:
    struct Row {
        SymbolView *symbol;
        TokenLabel *label;
    };
    QList<Row> m_rows;
    QList<bool> m_met;
};

} // namespace vantrel
