#pragma once

#include "account/SessionValidator.h"
#include "core/HttpTransport.h"

#include <QPointer>
#include <QUrl>

#include <chrono>

namespace vantrel {

class NetworkMonitor;

// Asks the connectivity monitor and the backend's "/v2/auth/validate".
class BackendSessionValidator : public SessionValidator
{
    Q_OBJECT
public:
    // Checks tokens at the backend base URL, each check given the time-out.
    BackendSessionValidator(HttpTransport transport, NetworkMonitor *network, QUrl backendBaseUrl, std::chrono::milliseconds timeout,
                            QObject *parent = nullptr);

    QCoro::Task<bool> hasInternet() override;
    QCoro::Task<Verdict> validate(std::optional<QString> token) override;
    QString refusalReason() const override { return m_refusalReason; }

private:
    QPointer<NetworkMonitor> m_network;
    const HttpTransport m_transport;
    QUrl m_backendBaseUrl;
    std::chrono::milliseconds m_timeout;
    QString m_refusalReason;
};

} // namespace vantrel
