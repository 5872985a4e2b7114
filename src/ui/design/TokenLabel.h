#pragma once

#include <QLabel>

namespace vantrel {

// A label in one of the Palette's text tokens that follows the palette (light, dark, a theme
// switch). Its text is always plain: it may show backend, AI or user text.
class TokenLabel : public QLabel
{
    Q_OBJECT
public:
    using Token = QColor (*)(const QPalette &);

    TokenLabel(const QString &text, Token token, const QFont &font, QWidget *parent = nullptr);

    void setToken(Token token);
    Token token() const { return m_token; }

protected:
    bool event(QEvent *event) override;

private:
    void applyColor();

    Token m_token;
    bool m_applying = false;
};

} // namespace vantrel
