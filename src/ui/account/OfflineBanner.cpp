/*
 * Builds the red banner for a failed version check and keeps its visibility tied to the version
 * manager's offline state. The constructor lays out a symbol, two text lines and two buttons, then
 * wires the buttons. It subscribes to isOfflineChanged so refresh() runs on each change, and calls
 * refresh() once at the end because no signal fires for the state the manager already has. The
 * manager is held through a QPointer, so every use checks it first, and a destroyed manager leaves
 * the banner hidden and Retry inert.
 */
#include "ui/account/OfflineBanner.h"

#include "core/Launch.h"
#include "core/VersionManager.h"
#include "ui/UrlOpener.h"
#include "ui/account/SymbolView.h"
#include "ui/design/CompactButton.h"
#include "ui/design/Palette.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vantrel {

OfflineBanner::OfflineBanner(VersionManager *versionManager, QUrl downloadPage, QWidget *parent)
    : TintedBox(&Palette::red, 8, parent)
    , m_gate(versionManager)
    , m_downloadPage(std::move(downloadPage))
    , m_download(new CompactButton(QStringLiteral("Download Latest"), CompactButton::Kind::Prominent, this))
    , m_retry(new CompactButton(QStringLiteral("Retry"), CompactButton::Kind::Bordered, this))
{
    auto *detail = new TokenLabel(
        QStringLiteral("Some actions may be unavailable. Please check your connection or download the latest version."),
        &Palette::textSecondary, TypeScale::caption2(), this);
    detail->setWordWrap(true);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TokenLabel(QStringLiteral("Can't verify version"), &Palette::red,
                                    TypeScale::weighted(TypeScale::caption(), QFont::Medium), this));
    texts->addWidget(detail);
    QHBoxLayout *layout = row();
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    layout->addWidget(new SymbolView("wifi.slash"_sym, &Palette::red, 18, this));
    // Stretch factor 1 gives the text column the spare width, so the wrapped detail line grows
    // while the buttons keep their size.
    layout->addLayout(texts, 1);
    layout->addWidget(m_download);
    layout->addWidget(m_retry);

    connect(m_download, &CompactButton::clicked, this, [this] {
        // An invalid URL, an empty one included, makes the button do nothing instead of opening a
        // browser.
        if (m_downloadPage.isValid())
            UrlOpener::open(m_downloadPage);
    });
    connect(m_retry, &CompactButton::clicked, this, [this] {
        if (m_gate)
            launch(m_gate->performVersionCheck(), this);
    });
    if (m_gate)
        connect(m_gate, &VersionManager::isOfflineChanged, this, &OfflineBanner::refresh);
    refresh();
}

void OfflineBanner::refresh()
{
    setVisible(m_gate && m_gate->isOffline());
}

} // namespace vantrel
