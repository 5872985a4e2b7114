#pragma once

#include "ui/design/Symbol.h"

#include <QLineEdit>
#include <QWidget>

namespace vantrel {

class TokenLabel;

// One group of the sign-in form: a label row (symbol and text), the field, and a note below it
// that says what is wrong with the field, in words; while there is one the field has a red
// outline. The field keeps all that is typed or pasted into it.
class CredentialField : public QWidget
{
    Q_OBJECT
public:
    CredentialField(Symbol symbol, const QString &label, const QString &placeholder, QLineEdit::EchoMode echo,
                    QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    QString text() const { return m_edit->text(); }
    // What is wrong with the field; empty: nothing, and no note shows.
    void setNote(const QString &note);
    bool isFlagged() const { return m_flagged; }
    bool isHintShown() const;
    QString hint() const;

Q_SIGNALS:
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *m_edit;
    TokenLabel *m_hint;
    bool m_flagged = false;
};

} // namespace vantrel
