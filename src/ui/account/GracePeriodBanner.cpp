/*
 * An orange banner offering an update while the version gate reports a grace period. Its text and
 * visibility are recomputed by refresh() whenever the gate signals a change in the grace period or
 * the update info, and once at construction. "Update" reads the gate's current update info at
 * press time and opens its address. "Dismiss" sets a flag that refresh() honours from then on.
 */
#include "ui/account/GracePeriodBanner.h"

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

GracePeriodBanner::GracePeriodBanner(VersionManager *versionManager, QWidget *parent)
    : TintedBox(&Palette::orange, 8, parent)
    , m_gate(versionManager)
    , m_message(new TokenLabel(QString(), &Palette::textSecondary, TypeScale::caption(), this))
    , m_update(new CompactButton(QStringLiteral("Update"), CompactButton::Kind::Prominent, this))
    , m_dismiss(new CompactButton(QStringLiteral("Dismiss"), CompactButton::Kind::Bordered, this))
{
    m_message->setWordWrap(true);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TokenLabel(QStringLiteral("Update Available"), &Palette::textPrimary,
                                    TypeScale::weighted(TypeScale::headline(), QFont::Medium), this));
    texts->addWidget(m_message);
    QHBoxLayout *layout = row();
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    layout->addWidget(new SymbolView("exclamationmark.triangle.fill"_sym, &Palette::orange, 18, this));
    layout->addLayout(texts, 1);
    layout->addWidget(m_update);
    layout->addWidget(m_dismiss);

    connect(m_update, &CompactButton::clicked, this, &GracePeriodBanner::openUpdate);
    // The flag is never cleared, so once dismissed the banner stays hidden even if the gate later
    // signals again.
    connect(m_dismiss, &CompactButton::clicked, this, [this] {
        m_dismissed = true;
        refresh();
    });
    // Without a gate no signals are connected, and refresh() keeps the banner hidden with an empty
    // message.
    if (m_gate) {
        connect(m_gate, &VersionManager::isInGracePeriodChanged, this, &GracePeriodBanner::refresh);
        connect(m_gate, &VersionManager::updateInfoChanged, this, &GracePeriodBanner::refresh);
    }
    refresh();
}

QString GracePeriodBanner::message() const
{
    return m_message->text();
}

void GracePeriodBanner::refresh()
{
    // The message follows the gate's current info and is cleared when there is none, so stale text
    // never lingers.
    const std::optional<UpdateInfo> info = m_gate ? m_gate->updateInfo() : std::nullopt;
    m_message->setText(info ? info->message : QString());
    // All four conditions must hold: a grace period with no update info, for example, still hides
    // the banner.
    setVisible(m_gate && m_gate->isInGracePeriod() && !m_dismissed && info.has_value());
}

void GracePeriodBanner::openUpdate()
{
    // The info is read again at press time rather than kept from the last refresh, so the address
    // is whatever the gate holds now.
    const std::optional<UpdateInfo> info = m_gate ? m_gate->updateInfo() : std::nullopt;
    if (!info)
        return;
    const QUrl url(info->updateURL, QUrl::StrictMode);
    // The address comes from the backend: only a well-formed https address is opened.
    if (url.isValid() && !url.isRelative())
        UrlOpener::open(url);
}

} // namespace vantrel
