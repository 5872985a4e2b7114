#pragma once

#include <QPointer>
#include <QUrl>

#include "ui/main/TintedBox.h"

namespace vantrel {

class CompactButton;
class VersionManager;

// "Can't verify version" while the last version check could not reach the backend: "Download
// Latest" opens the download page, "Retry" checks again (each press one check). Takes no room
// while the check succeeds.
//
//   layout->addWidget(new OfflineBanner(services.core().versionManager(), env.endpoints.downloadPage, this));
class OfflineBanner : public TintedBox
{
    Q_OBJECT
public:
    OfflineBanner(VersionManager *versionManager, QUrl downloadPage, QWidget *parent = nullptr);

    CompactButton *downloadButton() const { return m_download; }
    CompactButton *retryButton() const { return m_retry; }

private:
    void refresh();

    QPointer<VersionManager> m_gate;
    QUrl m_downloadPage;
    CompactButton *m_download;
    CompactButton *m_retry;
};

} // namespace vantrel
