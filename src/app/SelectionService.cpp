#include "app/SelectionService.h"

#include "core/Environment.h"
#include "platform/KeyPoster.h"
#include "platform/Pasteboard.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <QCoroSignal>
#include <QCoroTimer>

namespace vantrel {

namespace {
platform::Pasteboard *pasteboard(Environment &env)
{
    return PlatformLayers::required(env.platform.pasteboard, "pasteboard");
}

// Captures take turns. Overlapping ones would take each other's copied selection for the
// user's clipboard, and read the clipboard that the other one put back as their selection.
class CaptureTurns : public QObject
{
    Q_OBJECT
public:
    bool busy = false;

Q_SIGNALS:
    void released();
};

platform::KeyPoster *keyPoster(Environment &env)
{
    return PlatformLayers::required(env.platform.keyPoster, "key poster");
}
} // namespace

QCoro::Task<QString> SelectionService::currentSelection()
{
    Environment &env = Environment::current();
    QPointer<platform::Pasteboard> board = pasteboard(env);
    QPointer<platform::KeyPoster> poster = keyPoster(env);
    const auto wait = env.intervals.selectionCopyWait;

    QPointer<CaptureTurns> turns = env.instance<CaptureTurns>();
    while (turns && turns->busy)
        co_await qCoro(turns.data(), &CaptureTurns::released);
    if (!turns || !board || !poster)
        co_return QString();
    turns->busy = true;
    const auto releaseTurn = qScopeGuard([turns] {
        if (turns) {
            turns->busy = false;
            Q_EMIT turns->released();
        }
    });

    const platform::PasteboardContents previous = board->contents();
    const qint64 before = board->changeCount();
    if (!poster->postCopyKeystroke())
        co_return QString();

    // The front application copies in its own time; wait without blocking the event loop.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(wait);
    co_await timer;
    if (!board)
        co_return QString();

    // An unchanged clipboard means nothing was selected: what it holds was copied earlier
    // (possibly a password) and is not the selection.
    if (board->changeCount() == before)
        co_return QString();
    const QString selection = board->text().value_or(QString());
    board->setContents(previous);
    co_return selection;
}

} // namespace vantrel

#include "SelectionService.moc"
