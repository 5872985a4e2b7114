#pragma once

#include "core/platform/AccessibleSelection.h"

#include <QPointer>

namespace vantrel::platform {

class AtSpiScreenReaderPresence;

// The focused control's selection, read over the accessibility bus the way a screen reader reads
// it (org.a11y.atspi: the application's tree, each control's state, its Text interface). Only the
// application that runs as the given process is asked: text never comes from another one. The
// focused control is searched in the application's active window first, then in its other shown
// windows; in a document the selection may sit in a part inside the focused one, which is
// searched too. A password field is never read. Every call is asynchronous and the whole read
// keeps to the deadline and to a bounded number of controls, however large the application's
// tree.
class AtSpiSelectedText : public AccessibleSelection
{
    Q_OBJECT
public:
    // The bus is the one the presence watch joined; without it nothing is read.
    explicit AtSpiSelectedText(AtSpiScreenReaderPresence *bus, QObject *parent = nullptr);

    QCoro::Task<SelectionReading> selectedText(qint64 processId, std::chrono::milliseconds deadline) override;

private:
    QPointer<AtSpiScreenReaderPresence> m_bus;
};

} // namespace vantrel::platform
