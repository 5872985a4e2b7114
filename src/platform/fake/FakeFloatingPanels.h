#pragma once

#include "core/platform/FloatingPanels.h"

#include <QList>

namespace vantrel::platform {

// Records the windows it was asked to mark.
class FakeFloatingPanels : public FloatingPanels
{
    Q_OBJECT
public:
    using FloatingPanels::FloatingPanels;

    void prepare(quintptr window) override { prepared.append(window); }

    QList<quintptr> prepared;
};

} // namespace vantrel::platform
