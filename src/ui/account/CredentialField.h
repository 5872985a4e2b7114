#pragma once

#include "ui/design/Symbol.h"

#include <QLineEdit>
#include <QWidget>

namespace vantrel {

class TokenLabel;

// One group of the sign-in form: a label row (symbol and text), the field, and a hint below it
// that shows only while the field is flagged. A flagged field gets a red outline.
class CredentialField : public QWidget
{
    Q_OBJECT
public:
    CredentialField(Symbol symbol, const QString &label, const QString &placeholder, QLineEdit::EchoMode echo,
                    QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    QString text() const { return m_edit->text(); }
    // The hint shown while the field is flagged; none by default.
    void setHint(const QString &hint);
    void setFlagged(bool flagged);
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
