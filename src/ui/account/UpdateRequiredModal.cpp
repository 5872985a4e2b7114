/*
 * Covers its parent with a half-transparent black backdrop and centres a panel on it that says an
 * update is required, showing the gate's message and the current and required versions. Whenever
 * one of four gate signals fires, refresh copies the gate's state into the labels and then calls
 * fitPanel, which resizeEvent also calls. The backdrop swallows mouse, wheel and key events, so
 * nothing beneath it can be used. The gate is held through a QPointer and may be null or
 * disappear, so every use checks it first.
 */
#include "ui/account/UpdateRequiredModal.h"

#include "core/Console.h"
#include "core/VersionManager.h"
#include "ui/Delay.h"
#include "ui/UrlOpener.h"
#include "ui/account/NoticePanel.h"
#include "ui/account/SymbolView.h"
#include "ui/account/FilledBox.h"
#include "ui/design/CompactButton.h"
#include "ui/design/Palette.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace vantrel {

namespace {
// Builds a caption above a value, both aligned the same way, so the current version sits on the
// left of the version box and the required one on the right. The caller keeps the value label so
// it can set its text later.
QVBoxLayout *versionColumn(const QString &caption, TokenLabel *value, Qt::Alignment alignment, QWidget *parent)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *label = new TokenLabel(caption, &Palette::textSecondary, TypeScale::caption(), parent);
    label->setAlignment(alignment);
    value->setAlignment(alignment);
    column->addWidget(label);
    column->addWidget(value);
    return column;
}
}

UpdateRequiredModal::UpdateRequiredModal(const Services &services, QWidget *parent)
    : QWidget(parent)
    , m_gate(services.versionManager)
    , m_quit(services.quit)
    , m_quitDelay(services.quitDelay)
    , m_panel(new NoticePanel(this))
{
    setFocusPolicy(Qt::StrongFocus);
    // Mouse events this widget does not take stay here instead of passing up to the parent.
    setAttribute(Qt::WA_NoMousePropagation);

    auto *symbol = new SymbolView("arrow.down.circle.fill"_sym, &Palette::blue, 48, m_panel);
    auto *title = new TokenLabel(QStringLiteral("Update Required"), &Palette::textPrimary,
                                 TypeScale::weighted(TypeScale::title(), QFont::Bold), m_panel);
    title->setAlignment(Qt::AlignCenter);

    m_details = new QWidget(m_panel);
    m_message = new TokenLabel(QString(), &Palette::textSecondary, TypeScale::body(), m_details);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_current = new TokenLabel(QString(), &Palette::textPrimary, TypeScale::weighted(TypeScale::body(), QFont::Medium), m_details);
    m_required = new TokenLabel(QString(), &Palette::textPrimary, TypeScale::weighted(TypeScale::body(), QFont::Medium), m_details);
    auto *versionBox = new FilledBox(&Palette::gray, 0.1, 8, m_details);
    auto *boxLayout = new QHBoxLayout(versionBox);
    boxLayout->setContentsMargins(16, 10, 16, 10);
    boxLayout->setSpacing(16);
    boxLayout->addLayout(versionColumn(QStringLiteral("Current Version"), m_current, Qt::AlignLeft, versionBox));
    boxLayout->addWidget(new SymbolView("arrow.right"_sym, &Palette::textSecondary, 16, versionBox));
    boxLayout->addLayout(versionColumn(QStringLiteral("Required Version"), m_required, Qt::AlignRight, versionBox));
    auto *detailsLayout = new QVBoxLayout(m_details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->setSpacing(12);
    detailsLayout->addWidget(m_message);
    detailsLayout->addWidget(versionBox, 0, Qt::AlignHCenter);

    m_remindLater = new CompactButton(QStringLiteral("Remind Me Later"), CompactButton::Kind::Bordered, m_panel);
    m_update = new CompactButton(QStringLiteral("Update Now"), CompactButton::Kind::Prominent, m_panel);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    buttons->addStretch(1);
    buttons->addWidget(m_remindLater);
    buttons->addWidget(m_update);
    buttons->addStretch(1);

    auto *panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(32, 32, 32, 32);
    panelLayout->setSpacing(20);
    panelLayout->addWidget(symbol, 0, Qt::AlignHCenter);
    panelLayout->addWidget(title);
    panelLayout->addWidget(m_details);
    panelLayout->addLayout(buttons);

    // The click only tells the gate that no update is required; with no gate it does nothing.
    connect(m_remindLater, &CompactButton::clicked, this, [this] {
        if (m_gate)
            m_gate->setIsUpdateRequired(false);
    });
    connect(m_update, &CompactButton::clicked, this, &UpdateRequiredModal::openUpdateURL);
    if (m_gate) {
        connect(m_gate, &VersionManager::isUpdateRequiredChanged, this, &UpdateRequiredModal::refresh);
        connect(m_gate, &VersionManager::isInGracePeriodChanged, this, &UpdateRequiredModal::refresh);
        connect(m_gate, &VersionManager::isOfflineChanged, this, &UpdateRequiredModal::refresh);
        connect(m_gate, &VersionManager::updateInfoChanged, this, &UpdateRequiredModal::refresh);
    }
    // Run once here so the labels are filled even if no gate signal ever fires.
    refresh();
}

void UpdateRequiredModal::refresh()
{
    const std::optional<UpdateInfo> info = m_gate ? m_gate->updateInfo() : std::nullopt;
    // Without update info, the message and the version box are hidden together, leaving only the
    // symbol, the title and the buttons.
    m_details->setVisible(info.has_value());
    m_message->setText(info ? info->message : QString());
    // With no gate, the version is derived from the build's VANTREL_VERSION through
    // VersionManager's static currentVersion.
    m_current->setText(m_gate ? m_gate->currentVersion() : VersionManager::currentVersion(QStringLiteral(VANTREL_VERSION)));
    m_required->setText(info ? info->minimumVersion : QString());
    // Hidden when there is no gate or no grace period, which leaves "Update Now" as the only
    // choice.
    m_remindLater->setVisible(m_gate && m_gate->isInGracePeriod());
    fitPanel();
}

QString UpdateRequiredModal::message() const { return m_message->text(); }
QString UpdateRequiredModal::currentVersion() const { return m_current->text(); }
QString UpdateRequiredModal::requiredVersion() const { return m_required->text(); }
// Uses isHidden rather than isVisible, so the answer holds even while the modal itself is not
// shown.
bool UpdateRequiredModal::showsVersionBox() const { return !m_details->isHidden(); }

bool UpdateRequiredModal::openUpdateURL()
{
    const std::optional<UpdateInfo> info = m_gate ? m_gate->updateInfo() : std::nullopt;
    if (!info)
        return false;
    // StrictMode makes a malformed address invalid instead of having it corrected while parsing.
    const QUrl url(info->updateURL, QUrl::StrictMode);
    // The address comes from the backend: only a well-formed https address is opened.
    if (!url.isValid() || url.isRelative() || !UrlOpener::isAllowed(url))
        return false;
    Console::line(QStringLiteral("User clicked update button, opening: ") + info->updateURL);
    UrlOpener::open(url);
    // The quit is the application's, not this notice's: it happens even if the notice goes.
    if (m_quit)
        Delay::after(m_quitDelay, QCoreApplication::instance(), m_quit);
    return true;
}

void UpdateRequiredModal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitPanel();
}

void UpdateRequiredModal::fitPanel()
{
    // Centred, as wide as it may be (narrower only in a narrow window), as tall as its text.
    const int panelWidth = qMin(NoticePanel::maximumWidth, qMax(280, width() - 48));
    QLayout *layout = m_panel->layout();
    // Texts were just set: measure afresh, not from the layout's cache.
    layout->invalidate();
    // Word-wrapped text makes the height depend on the width, so it is measured at the real panel
    // width; without height-for-width this is 0 and the size hint decides.
    const int wrapped = layout->hasHeightForWidth() ? layout->totalHeightForWidth(panelWidth) : 0;
    const int panelHeight = qMax(wrapped, layout->totalSizeHint().height());
    // Example: a 400 px window gives a panel 352 px wide (400 - 48); a 200 px window still gives
    // 280 px, overhanging both sides; a wide window stops at NoticePanel::maximumWidth. The top is
    // clamped to 0, so a panel taller than the window starts at the window's top edge.
    m_panel->setGeometry((width() - panelWidth) / 2, qMax(0, (height() - panelHeight) / 2), panelWidth, panelHeight);
}

void UpdateRequiredModal::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The whole rect is filled at 50% opacity, so the window below stays faintly visible around
    // the panel.
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.5));
}

// The backdrop takes every click and wheel turn: nothing below it can be used.
void UpdateRequiredModal::mousePressEvent(QMouseEvent *event) { event->accept(); }
void UpdateRequiredModal::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }
void UpdateRequiredModal::mouseDoubleClickEvent(QMouseEvent *event) { event->accept(); }
void UpdateRequiredModal::wheelEvent(QWheelEvent *event) { event->accept(); }

void UpdateRequiredModal::keyPressEvent(QKeyEvent *event)
{
    // Tab moves between the notice's own buttons; no key reaches what lies below.
    event->accept();
    // Backtab moves backwards; every other key, Escape included, is accepted and does nothing
    // here.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        focusNextPrevChild(event->key() == Qt::Key_Tab);
}

void UpdateRequiredModal::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Taking focus on show routes keys through this widget rather than whatever had focus below
    // it.
    setFocus(Qt::OtherFocusReason);
}

} // namespace vantrel
