#pragma once

#include <QObject>

class QWidget;

namespace vantrel {

// Watches one window's closing. The window may always close; windowWillClose() is emitted
// once for every time it closes, however it closes: its own buttons, the title bar's close
// button, Escape, or its owner going away while it is open.
class WindowDelegate : public QObject
{
    Q_OBJECT
public:
    explicit WindowDelegate(QWidget *window);

    bool windowShouldClose() const { return true; }
    bool isOpen() const { return m_open; }

Q_SIGNALS:
    void windowWillClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    // From showing until the close is reported: Qt sends another close event to a window
    // that is already closed, and it must not count twice.
    bool m_open = false;
};

} // namespace vantrel
