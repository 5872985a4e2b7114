#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace vantrel {

class CapsuleButton;
class CrossfadeLabel;
class TokenLabel;

// The block above the sign-in form: a "Back" button in sign-up mode, the logo, a title naming
// the mode, one slogan at a time (the next one cross-fades in every rotation interval) and
// three benefit pills. The rotation runs on one timer of the header's own, only while the
// header is shown.
class BrandedHeader : public QWidget
{
    Q_OBJECT
public:
    BrandedHeader(std::chrono::milliseconds rotationInterval, QWidget *parent = nullptr);

    static const QStringList &slogans();

    bool isSignUp() const { return m_isSignUp; }
    void setSignUp(bool signUp);
    int sloganIndex() const { return m_sloganIndex; }
    QString slogan() const;
    QString title() const;

    CapsuleButton *backButton() const { return m_back; }
    CrossfadeLabel *sloganLabel() const { return m_slogan; }
    // The old slogan fades out while the next fades in.
    static constexpr int sloganFadeMs = 500;
    const QTimer &rotationTimer() const { return m_rotation; }

Q_SIGNALS:
    void backToSignIn();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void advanceSlogan();

    bool m_isSignUp = false;
    int m_sloganIndex = 0;
    QTimer m_rotation;
    QWidget *m_backRow;
    CapsuleButton *m_back;
    TokenLabel *m_title;
    CrossfadeLabel *m_slogan;
};

} // namespace vantrel
