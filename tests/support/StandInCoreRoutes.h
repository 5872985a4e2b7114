#pragma once

#include "StandInBackend.h"

namespace vantrel::testing {

// The host root (connectivity probe) and the version check.
class StandInCoreRoutes : public StandInModule
{
public:
    void install(StandInBackend &backend) override;

    // The version check's answer; tests change it.
    int versionStatus = 200;
    QJsonObject versionBody{{"status", "ok"}};
};

} // namespace vantrel::testing
