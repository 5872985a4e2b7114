#pragma once

#include <QWidget>

class QLabel;

namespace vantrel {

class CompactButton;
class TokenLabel;

// The strip that tells a failed sync: the store's text as it stands, "Retry", and for a text
// about signing in also "Re-authenticate".
class SyncErrorBanner : public QWidget
{
    Q_OBJECT
public:
    explicit SyncErrorBanner(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

    CompactButton *retryButton() const { return m_retry; }
    CompactButton *reauthenticateButton() const { return m_reauthenticate; }

    // A text that mentions "Authentication" or "sign in" (exactly so) offers re-authentication.
    static bool offersReauthentication(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    TokenLabel *m_text;
    QLabel *m_icon;
    CompactButton *m_retry;
    CompactButton *m_reauthenticate;
};

} // namespace vantrel
