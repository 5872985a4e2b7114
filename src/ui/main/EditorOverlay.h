#pragma once

#include <QWidget>

#include <memory>

namespace vantrel {

class FloatingPanel;

// Dims the editor under a centred card (the success note, the key-capture card). It covers
// its parent whole and follows its size; a click anywhere outside the card's controls is
// reported, and the owner decides what it means.
class EditorOverlay : public QWidget
{
    Q_OBJECT
public:
    // dim: the black's opacity over the editor.
    EditorOverlay(QWidget *card, qreal dim, QWidget *parent);
    ~EditorOverlay() override;

    QWidget *card() const { return m_card; }

Q_SIGNALS:
    void tapped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeCard();

    QWidget *m_card;
    qreal m_dim;
    std::unique_ptr<FloatingPanel> m_panel;
};

} // namespace vantrel
