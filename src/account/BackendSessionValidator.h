#pragma once

#include "account/SessionValidator.h"

#include <QPointer>

namespace vantrel {

class NetworkMonitor;

// Asks the connectivity monitor and the backend's "/v2/auth/validate".
class BackendSessionValidator : public SessionValidator
{
    Q_OBJECT
public:
    explicit BackendSessionValidator(NetworkMonitor *network, QObject *parent = nullptr);

    QCoro::Task<bool> hasInternet() override;
    QCoro::Task<Verdict> validate(std::optional<QString> token) override;
    QCoro::Task<bool> confirm(QString token) override;

private:
    QPointer<NetworkMonitor> m_network;
};

} // namespace vantrel
