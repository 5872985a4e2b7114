#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace vantrel::platform {

// The text selected in an application as a screen reader reads it: from the control that has the
// focus there, through the desktop's accessibility interfaces, without any input to it.
class AccessibleSelection : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The selection in the focused control of the application that runs as that process: none
    // when that application or control offers no selection to read, or does not tell it within
    // the deadline.
    virtual QCoro::Task<std::optional<QString>> selectedText(qint64 processId, std::chrono::milliseconds deadline) = 0;
};

} // namespace vantrel::platform
