#pragma once

#include <QPointer>
#include <QWidget>

namespace vantrel {

namespace platform {
class FloatingPanels;
}

// The result window's top-level window: it floats above ordinary windows, appears without
// taking the keyboard from the application the user works in, and takes the focus only when
// the user clicks into it (or Tabs to it through the window manager).
class NonActivatingWindow : public QWidget
{
    Q_OBJECT
public:
    explicit NonActivatingWindow(platform::FloatingPanels *panels = nullptr, QWidget *parent = nullptr);

    // Puts the window in front of the others without activating it.
    void orderFront();
    // Puts it in front and gives it the keyboard focus.
    void makeKeyAndOrderFront();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPointer<platform::FloatingPanels> m_panels;
};

} // namespace vantrel
