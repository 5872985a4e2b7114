#pragma once

#include <QWidget>

namespace vantrel {

class RetryButton;
class TokenLabel;

// A failed load: a warning symbol, a title, the error's description (at most three lines) and
// a "Retry" button.
class ErrorView : public QWidget
{
    Q_OBJECT
public:
    explicit ErrorView(const QString &title, QWidget *parent = nullptr);

    void setDescription(const QString &description);
    QString description() const { return m_description; }
    // The description as shown, cut to three lines.
    QString shownDescription() const;
    RetryButton *retryButton() const { return m_retry; }

    static constexpr int maximumLines = 3;

Q_SIGNALS:
    void retryClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitDescription();

    QString m_description;
    TokenLabel *m_text;
    RetryButton *m_retry;
};

} // namespace vantrel
