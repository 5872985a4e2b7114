#pragma once

#include "ui/design/Symbol.h"
#include "ui/design/TokenLabel.h"

#include <QVBoxLayout>
#include <QWidget>

namespace vantrel {

// A card of the settings sheet: a title row (a tinted symbol and a title) above the card's
// own content, padded 20 on a rounded surface with a faint shadow.
class SettingsCard : public QWidget
{
    Q_OBJECT
public:
    SettingsCard(Symbol symbol, TokenLabel::Token symbolTint, const QString &title, int cornerRadius, QWidget *parent = nullptr);

    // Where the card's content goes, below the title row.
    QVBoxLayout *body() const { return m_body; }
    QString title() const { return m_title; }

    static constexpr int padding = 20;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    int m_radius;
    QVBoxLayout *m_body;
};

} // namespace vantrel
