#pragma once

#include "ui/design/FloatingPanel.h"

#include <QString>
#include <QWidget>

class QVariantAnimation;

namespace vantrel {

class LoadingStateManager;
class LoadingVisibility;

// The processing capsule for one request: a small turning ring and "Processing…" on a rounded
// capsule with a soft shadow. It comes up once the request has been loading for the show delay
// (growing from 0.9 and fading in over 0.2 s) and vanishes at once when the request's loading
// state ends. While not shown it is hidden and takes no space. The capsule has no control of
// its own; the owner keeps the cancel action.
class ReplaceTextLoadingIndicator : public QWidget
{
    Q_OBJECT
public:
    ReplaceTextLoadingIndicator(LoadingStateManager *manager, const QString &requestId, QWidget *parent = nullptr);

    QString requestId() const;
    void setRequestId(const QString &requestId);
    qreal entrance() const { return m_entrance; }
    // The capsule's rectangle inside the widget (the rest is room for the shadow).
    QRect capsuleRect() const;

    QSize sizeHint() const override;

    static constexpr int ringDiameter = 16;
    static constexpr int ringLineWidth = 2;
    static constexpr int spacing = 8;
    static constexpr int padH = 12;
    static constexpr int padV = 6;
    static constexpr int cornerRadius = 8;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QSize capsuleSize() const;

    LoadingVisibility *m_visibility;
    QVariantAnimation *m_turning;
    QVariantAnimation *m_entering;
    qreal m_entrance = 0;
    FloatingPanel m_panel;
};

} // namespace vantrel
