#pragma once

#include <QObject>

class QWidget;

namespace vantrel {

// Turns the Escape key into an action for a window's content: it watches the widget it is
// given and takes every Escape that reaches it, that is every Escape no control inside it used
// for itself (an open date popup closes first). Nothing else is touched.
class EscapeKeyHandler : public QObject
{
    Q_OBJECT
public:
    explicit EscapeKeyHandler(QWidget *target);

Q_SIGNALS:
    void escapePressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace vantrel
