/*
 * A 28-pixel square button that shows the cloud sync state. setSyncState picks a State with
 * stateFor and the texts with textsFor. It sets the tooltip and accessible texts on every call,
 * but repaints only when the State changes. While loading, a 14-pixel Spinner child turns in the
 * centre and nothing else is painted. Every other state paints an 18-pixel centred symbol, lighter
 * under the mouse, with an accent ring drawn inside the edge while it has focus.
 */
#include "ui/main/SyncIndicator.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/Radii.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/Spinner.h"

#include <QLocale>
#include <QPainter>
#include <QPen>

namespace vantrel {

namespace {
constexpr int side = 28;
constexpr int syncSymbolSize = 18;
}

SyncIndicator::SyncIndicator(QWidget *parent)
    : QAbstractButton(parent)
    , m_spinner(new Spinner(14, this))
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // (28 - 14) / 2 = 7, so the spinner sits 7 pixels in from each side, centred.
    m_spinner->move((side - 14) / 2, (side - 14) / 2);
    m_spinner->hide();
    // This gives NeverSynced, which equals the initial m_state. Only the texts are set: the
    // spinner is already hidden and no repaint is needed.
    setSyncState(false, std::nullopt, std::nullopt);
}

SyncIndicator::State SyncIndicator::stateFor(bool loading, const std::optional<QString> &error,
                                             const std::optional<QDateTime> &lastSync)
{
    // Loading wins over an error, so a sync that is loading with an error still shows the ring.
    if (loading)
        return State::Loading;
    // Any engaged error counts, even an empty string, which would read as "Sync error: ".
    if (error)
        return State::Error;
    if (!lastSync)
        return State::NeverSynced;
    return State::Synced;
}

SyncIndicator::Texts SyncIndicator::textsFor(State state, const std::optional<QString> &error,
                                             const std::optional<QDateTime> &lastSync)
{
    const QString refreshes = tr("Refreshes the shortcuts from the cloud");
    const QString triesAgain = tr("Tries the sync again");
    switch (state) {
    case State::Loading:
        // A press while a failure waits under the ring sends again what it refused.
        return {QString(), tr("Syncing shortcuts"), error ? triesAgain : refreshes};
    case State::Error: {
        const QString shown = tr("Sync error: %1").arg(error.value_or(QString()));
        return {shown, shown, triesAgain};
    }
    case State::NeverSynced:
        return {tr("Cloud sync"), tr("Cloud sync"), refreshes};
    case State::Synced: {
        // Only the time of day is shown, converted to local time and formatted by the user's
        // locale, with no date.
        const QString shown = tr("Last synced: %1").arg(QLocale().toString(lastSync->toLocalTime().time(), QLocale::ShortFormat));
        return {shown, shown, refreshes};
    }
    }
    // Reached only for a value outside the four enumerators, and then gives three empty texts.
    return {};
}

void SyncIndicator::setSyncState(bool loading, const std::optional<QString> &error, const std::optional<QDateTime> &lastSync)
{
    const State state = stateFor(loading, error, lastSync);
    const Texts texts = textsFor(state, error, lastSync);
    setToolTip(texts.toolTip);
    // Each sends its own change to screen readers, the description first: by the time a reader
    // hears of the new name, what it reads beside it is already current.
    setAccessibleDescription(texts.description);
    setAccessibleName(texts.name);
    // A newer sync time changes only the texts: the mark is drawn again only when it changes.
    if (state == m_state)
        return;
    m_state = state;
    // The spinner shows only while loading, and paintEvent draws no symbol over it.
    m_spinner->setVisible(m_state == State::Loading);
    update();
}

QSize SyncIndicator::sizeHint() const
{
    return QSize(side, side);
}

void SyncIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette pal = palette();
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Palette::accent(pal), 1.5));
        p.setBrush(Qt::NoBrush);
        // The ring is drawn before the early return for Loading, so a focused indicator shows it
        // in every state.
        p.drawPath(RoundedShape::innerStroke(QRectF(rect()), Radii::chip, 1.5));
    }
    if (m_state == State::Loading)
        return;
    Symbol symbol;
    QColor color;
    switch (m_state) {
    case State::Error:
        symbol = "exclamationmark.triangle.fill"_sym;
        color = Palette::orange(pal);
        break;
    case State::NeverSynced:
        symbol = "cloud"_sym;
        color = Palette::blue(pal);
        break;
    case State::Synced:
    // Loading cannot reach this point because of the return above. It shares this branch only so
    // every enumerator is handled.
    case State::Loading:
        symbol = "checkmark.circle.fill"_sym;
        color = Palette::green(pal);
        break;
    }
    // lighter(115) makes the symbol about 15% brighter while the pointer is over it.
    if (underMouse())
        color = color.lighter(115);
    // (28 - 18) / 2 = 5, so the symbol sits 5 pixels in from each side.
    p.drawPixmap(QPoint((side - syncSymbolSize) / 2, (side - syncSymbolSize) / 2), IconRegistry::pixmap(symbol, syncSymbolSize, color, devicePixelRatioF()));
}

} // namespace vantrel
