#pragma once

#include <QString>
#include <QWidget>

#include <chrono>

class QVariantAnimation;

namespace vantrel {

class LoadingStateManager;
class LoadingVisibility;

// A small inline marker for a running request: a turning ring and "..." on a faint chip, shown
// while the request's loading state is on screen. showError() raises a red toast over it; the
// toast stays until 3 s after the request next stops loading. Pressing it does nothing.
class InlineLoadingIndicator : public QWidget
{
    Q_OBJECT
public:
    InlineLoadingIndicator(LoadingStateManager *manager, const QString &requestId, const QString &originalText,
                           QWidget *parent = nullptr);

    QString requestId() const;
    QString originalText() const { return m_originalText; }

    void showError(const QString &message);
    bool isChipShown() const;
    bool isToastShown() const { return m_toastShown; }
    QString toastMessage() const { return m_toastMessage; }
    void setToastHideDelay(std::chrono::milliseconds delay) { m_toastHideDelay = delay; }

    QSize sizeHint() const override;

    static constexpr int ringDiameter = 13;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize chipSize() const;
    QSize toastSize() const;
    void loadingChanged(bool visible);

    LoadingVisibility *m_visibility;
    QString m_originalText;
    QString m_toastMessage;
    bool m_toastShown = false;
    std::chrono::milliseconds m_toastHideDelay{3000};
    QVariantAnimation *m_turning;
    QVariantAnimation *m_toastMotion;
};

} // namespace vantrel
