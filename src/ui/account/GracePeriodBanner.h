#pragma once

#include <QPointer>

#include "ui/main/TintedBox.h"

namespace vantrel {

class CompactButton;
class TokenLabel;
class VersionManager;

// "Update Available" while the backend grants a grace period: the gate's message, "Update"
// (opens the update address, https only) and "Dismiss" (hides the banner for the life of the
// window that holds it). Takes no room while it has nothing to say.
//
//   layout->addWidget(new GracePeriodBanner(services.core().versionManager(), this));
class GracePeriodBanner : public TintedBox
{
    Q_OBJECT
public:
    explicit GracePeriodBanner(VersionManager *versionManager, QWidget *parent = nullptr);

    bool isDismissed() const { return m_dismissed; }
    QString message() const;
    CompactButton *updateButton() const { return m_update; }
    CompactButton *dismissButton() const { return m_dismiss; }

private:
    void refresh();
    void openUpdate();

    QPointer<VersionManager> m_gate;
    bool m_dismissed = false;
    TokenLabel *m_message;
    CompactButton *m_update;
    CompactButton *m_dismiss;
};

} // namespace vantrel
