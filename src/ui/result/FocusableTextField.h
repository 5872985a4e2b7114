#pragma once

#include "ui/design/TextOnSurfaceColors.h"

#include <QPlainTextEdit>

namespace vantrel {

// The follow-up field of the result window: a text field that grows from one to three lines
// with its text, sends on Return (Shift+Return starts a new line), and puts the cursor after
// the last character, with nothing selected, whenever it gains the focus, so a click or Tab
// into it continues the text instead of replacing it.
class FocusableTextField : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit FocusableTextField(QWidget *parent = nullptr);

    static constexpr int minimumLines = 1;
    static constexpr int maximumLines = 3;
    static constexpr int padding = 8;
    static constexpr int cornerRadius = 8;

    // While a follow-up is being answered: the field keeps the focus where the user sent from
    // (a reader hears no move), takes no typing, and is drawn as unavailable.
    void setWaiting(bool waiting);
    bool isWaiting() const { return isReadOnly(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Return was pressed.
    void submitted();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int heightForLines(int lines) const;
    void fitHeight();

    TextOnSurfaceColors m_colors{this};
};

} // namespace vantrel
