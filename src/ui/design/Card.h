#pragma once

#include <QVBoxLayout>
#include <QWidget>

namespace vantrel {

class DropShadow;

// What SurfaceCard and GlassCard share: content padded by 16 px on every edge, a rounded shape
// of radius 14 behind it that covers the padding too, and the shared card shadow (which takes
// no layout space). Put content in with setContent() or add to contentLayout().
class Card : public QWidget
{
    Q_OBJECT
public:
    explicit Card(QWidget *parent = nullptr);

    // Replaces the content; the card takes ownership. nullptr empties the card.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    QVBoxLayout *contentLayout() const { return m_layout; }
    DropShadow *shadow() const { return m_shadow; }

    static constexpr int padding = 16;
    static constexpr int cornerRadius = 14;

private:
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    DropShadow *m_shadow;
};

} // namespace vantrel
