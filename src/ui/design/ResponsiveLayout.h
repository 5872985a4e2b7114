#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

class QWidget;

namespace vantrel {

// The compact flag of one view: true while the top-level window that hosts the view is narrower
// than 1000 px or lower than 700 px (its frame, decorations included). It follows that window
// only: resizing or moving another window of the application changes nothing. Until the view
// first appears the flag is false.
//
// One tracker per view, made on first use by responsiveLayout(); responsivePadding(),
// responsiveFont() and responsiveSpacing() apply one of two values by it and keep them current.
class ResponsiveLayout : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isCompact READ isCompact NOTIFY compactChanged)
public:
    // The tracker of view, made (as its child) on first call.
    static ResponsiveLayout *of(QWidget *view);

    bool isCompact() const { return m_compact; }
    // The frame size of the hosting window seen last (800 x 600 before any).
    QSize windowSize() const { return m_windowSize; }

    static bool isCompactSize(const QSize &frame);
    static constexpr int compactWidthBelow = 1000;
    static constexpr int compactHeightBelow = 700;

Q_SIGNALS:
    void compactChanged(bool compact);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ResponsiveLayout(QWidget *view);
    void attachToWindow();
    void measure();

    QWidget *m_view;
    QPointer<QWidget> m_window;
    QSize m_windowSize{800, 600};
    bool m_compact = false;
};

// The tracker of view (see ResponsiveLayout).
ResponsiveLayout *responsiveLayout(QWidget *view);
// Pads view's layout by base on every edge, or by compact while compact.
void responsivePadding(QWidget *view, int base, int compact);
// Sets view's font to the application font at base px, or compact px while compact.
void responsiveFont(QWidget *view, qreal base, qreal compact);
// Sets the spacing of view's layout to base, or compact while compact (layouts without a
// responsive spacing use Spacing::responsiveDefault).
void responsiveSpacing(QWidget *view, int base, int compact);

} // namespace vantrel
