#pragma once

#include "ui/design/ShadowSpec.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace vantrel {

// Draws a ShadowSpec under a widget without changing the widget's geometry: a transparent
// sibling that follows the target's position, size, visibility and stacking, and paints the
// blurred rounded shape just below it. The target keeps its exact size in layouts, as the
// shadow of a card takes no layout space. Made by the cards; deleted with the target.
class DropShadow : public QWidget
{
    Q_OBJECT
public:
    DropShadow(QWidget *target, const ShadowSpec &look);

    QWidget *target() const { return m_target; }
    const ShadowSpec &look() const { return m_look; }
    void setLook(const ShadowSpec &look);
    // How far the shadow reaches beyond the target on each side.
    QMargins reach() const;
    // Off (the default), the shadow lives in the target's parent and is cut at its edges. On,
    // it lives in the nearest ancestor with room for all of it (up to the window), under the
    // branch that holds the target, and follows the target wherever the widgets between move
    // it: for a card that sits tight in a row of its own.
    void setFindsRoom(bool on);
    // How far a shadow's blur reaches beyond the shape that casts it.
    static int blurReach(const ShadowSpec &look);

    // The blurred shadow of a shape of the given size, with reach() around it.
    static QImage render(const QSize &shapeSize, const ShadowSpec &look, qreal devicePixelRatio);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
    void watch(QWidget *host);

    QPointer<QWidget> m_target;
    QList<QPointer<QWidget>> m_between;
    bool m_findsRoom = false;
    ShadowSpec m_look;
    QImage m_cache;
};

} // namespace vantrel
