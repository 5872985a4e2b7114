#pragma once

#include <QMainWindow>

namespace vantrel {

// The main window. Closing it only hides it (the application lives on in the tray); its
// maximise action zooms through the window manager instead of the desktop's maximise; its
// menus keep Quit reachable where there is no tray. It can go on the screen empty and get its
// menus and content a moment later, so the first frame waits for neither.
class VantrelWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit VantrelWindow(QWidget *parent = nullptr);

    // The menus and the root view; once.
    void setContent(QWidget *content);

    // True from a close until the window is shown again.
    bool isClosed() const { return m_closed; }

Q_SIGNALS:
    // The first show, and every show after the window was closed (not after a hide).
    void shownAnew();
    void zoomRequested();
    void quitRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildMenus();

    bool m_closed = true;
};

} // namespace vantrel
