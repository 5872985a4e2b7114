#pragma once

#include "ui/design/DesignButton.h"
#include "ui/design/Symbol.h"

namespace vantrel {

// A choice drawn as a card: a mark (filled while chosen), a title and a line of description,
// tinted in its colour while chosen and grey otherwise. The editor's output options and its
// sharing toggle.
class OptionCard : public DesignButton
{
    Q_OBJECT
public:
    using Tint = QColor (*)(const QPalette &);

    OptionCard(const QString &title, const QString &description, Symbol onMark, Symbol offMark, Tint tint,
               QWidget *parent = nullptr);

    void setOn(bool on);
    // One of a group of which exactly one is chosen (read out as a radio button); otherwise
    // the card is a check box.
    void setExclusive(bool exclusive);
    bool isOn() const { return m_on; }
    void setTexts(const QString &title, const QString &description);
    QString title() const { return m_title; }
    QString description() const { return m_description; }
    // Drawn faded: the choice is not open to this shortcut.
    void setMuted(bool muted);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;

private:
    QString m_title;
    QString m_description;
    Symbol m_onMark;
    Symbol m_offMark;
    Tint m_tint;
    bool m_on = false;
    bool m_muted = false;
};

} // namespace vantrel
