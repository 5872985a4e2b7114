/*
 * Builds a self-deleting message box that opens without a nested event loop and reports the
 * pressed button through a callback.
 */
#include "ui/AlertPresenter.h"

#include <QPointer>

namespace vantrel {

QMessageBox *AlertPresenter::present(QWidget *parent, const QString &title, const QString &text, QMessageBox::Icon icon,
                                     QMessageBox::StandardButtons buttons, Answer answer)
{
    auto *box = new QMessageBox(icon, title, text, buttons, parent);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> owner = parent;
    const bool hadParent = parent != nullptr;
    QObject::connect(box, &QMessageBox::finished, box, [box, owner, hadParent, answer](int) {
        // hadParent tells a destroyed parent (owner now null) apart from a box shown without one,
        // whose answer still runs.
        if (!answer || (hadParent && !owner))
            return;
        answer(box->standardButton(box->clickedButton()));
    });
    box->open();
    return box;
}

} // namespace vantrel
