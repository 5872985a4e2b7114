#include "ui/design/TokenLabel.h"

#include <QEvent>
#include <QGuiApplication>

namespace vantrel {

TokenLabel::TokenLabel(const QString &text, Token token, const QFont &font, QWidget *parent)
    : QLabel(parent)
    , m_token(token)
{
    setTextFormat(Qt::PlainText);
    setFont(font);
    setText(text);
    applyColor();
}

void TokenLabel::setToken(Token token)
{
    m_token = token;
    applyColor();
}

void TokenLabel::applyColor()
{
    // Setting the palette sends a palette change of its own: do not answer it.
    m_applying = true;
    // The token reads the surroundings' palette, not this label's, which holds the last colour.
    const QColor color = m_token(parentWidget() ? parentWidget()->palette() : QGuiApplication::palette());
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    setPalette(p);
    m_applying = false;
}

bool TokenLabel::event(QEvent *event)
{
    const bool handled = QLabel::event(event);
    if ((event->type() == QEvent::PaletteChange && !m_applying) || event->type() == QEvent::ParentChange)
        applyColor();
    return handled;
}

} // namespace vantrel
