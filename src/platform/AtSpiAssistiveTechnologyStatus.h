#pragma once

#include "core/platform/AssistiveTechnologyStatus.h"

#include <QStringList>
#include <QVariantMap>

namespace vantrel::platform {

// The status the session's accessibility bus launcher keeps (at-spi2-core's, org.a11y.Bus on the
// session bus): IsEnabled, which a screen reader sets when it starts (Orca does), and
// ScreenReaderEnabled, which the desktop's screen-reader switch sets. Either one means a reader
// may run. The launcher announces each change; it is read whole whenever it appears on the bus.
// Without a session bus or a launcher no screen reader can run: Off. Nothing here starts the
// launcher, and nothing waits for it.
class AtSpiAssistiveTechnologyStatus : public AssistiveTechnologyStatus
{
    Q_OBJECT
public:
    explicit AtSpiAssistiveTechnologyStatus(QObject *parent = nullptr);

    AssistiveTechnology current() const override;

private Q_SLOTS:
    void onPropertiesChanged(const QString &interfaceName, const QVariantMap &changedProperties,
                             const QStringList &invalidatedProperties);

private:
    void watch();
    void readAll(int attempt = 1);
    void apply(const QVariantMap &properties);
    void setFlags(bool isEnabled, bool screenReaderEnabled);

    bool m_isEnabled = false;
    bool m_screenReaderEnabled = false;
};

} // namespace vantrel::platform
