#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>

namespace vantrel::platform {

// What the focused control of an application says of its selection.
struct SelectionReading {
    enum class Kind {
        Selected,        // the text holds it
        NothingSelected, // a control that tells its own selection has none
        Withheld,        // a password field: what it holds is never read, masked or not
        Untold,          // nothing that tells: the application is not on the bus, no control has
                         // the focus, the answer came too late, or a document whose selection
                         // may run through parts it does not report
    };
    Kind kind = Kind::Untold;
    QString text;

    friend bool operator==(const SelectionReading &, const SelectionReading &) = default;
};

// The text selected in an application as a screen reader reads it: from the control that has the
// focus there, through the desktop's accessibility interfaces, without any input to it.
class AccessibleSelection : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The selection in the focused control of the application that runs as that process, as far
    // as that application tells it within the deadline.
    virtual QCoro::Task<SelectionReading> selectedText(qint64 processId, std::chrono::milliseconds deadline) = 0;
};

} // namespace vantrel::platform
