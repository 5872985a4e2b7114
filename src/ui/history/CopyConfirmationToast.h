#pragma once

#include <QWidget>

namespace vantrel {

class DropShadow;

// The short note at the top of the detail panel that says what a copy did: "Copied to
// clipboard" after a write that took, or that the clipboard refused it.
class CopyConfirmationToast : public QWidget
{
    Q_OBJECT
public:
    explicit CopyConfirmationToast(QWidget *parent = nullptr);

    void setOutcome(bool copied);
    bool copied() const { return m_copied; }
    QString text() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_copied = true;
    DropShadow *m_shadow;
};

} // namespace vantrel
