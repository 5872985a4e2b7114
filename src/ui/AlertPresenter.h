#pragma once

#include <QMessageBox>

#include <functional>

namespace vantrel {

// Window-modal alerts: the box is a sheet of parent's window, never blocks the event loop, and
// deletes itself when answered. Title and text are shown as plain text.
class AlertPresenter
{
public:
    using Answer = std::function<void(QMessageBox::StandardButton)>;

    // Shows the alert and returns at once; answer (if any) runs with the button pressed, and
    // only while parent is alive.
    static QMessageBox *present(QWidget *parent, const QString &title, const QString &text,
                                QMessageBox::Icon icon = QMessageBox::Warning,
                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                Answer answer = {});
};

} // namespace vantrel
