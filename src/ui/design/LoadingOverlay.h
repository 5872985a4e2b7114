#pragma once

#include "ui/design/FloatingPanel.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class QPushButton;
class QVariantAnimation;

namespace vantrel {

class LoadingStateManager;
class LoadingVisibility;

// Covers its parent while one request is loading: the window behind dims (black at 40 % over a
// blurred copy of it), a card with the turning ring and "Processing…" grows in (0.95 → 1 and
// fading in over 0.3 s), and "Cancel" sits in the top right corner. It shows once the request's
// loading state turns visible and goes away, dimming included, when the store drops the
// request; so its owner can lay it over the content unconditionally. It never changes the
// loading state: "Cancel" emits cancelRequested() and the owner decides.
class LoadingOverlay : public QWidget
{
    Q_OBJECT
public:
    LoadingOverlay(LoadingStateManager *manager, const QString &requestId, QWidget *covered);

    QString requestId() const;
    void setRequestId(const QString &requestId);
    QPushButton *cancelButton() const { return m_cancel; }
    // 0 → 1 while the card enters.
    qreal entrance() const { return m_entrance; }
    QRectF cardRect() const;

    static constexpr int ringDiameter = 50;
    static constexpr int ringLineWidth = 3;
    static constexpr int cardPadding = 32;
    static constexpr int cardSpacing = 20;
    static constexpr int cardCornerRadius = 16;

Q_SIGNALS:
    void cancelRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setShown(bool shown);
    QSizeF cardSize() const;

    LoadingVisibility *m_visibility;
    QPushButton *m_cancel;
    QVariantAnimation *m_turning;
    QVariantAnimation *m_entering;
    qreal m_entrance = 0;
    FloatingPanel m_panel;
    QImage m_backdrop;
};

} // namespace vantrel
