#include "app/SelectionService.h"

#include "core/Environment.h"
#include "platform/KeyPoster.h"
#include "platform/Pasteboard.h"
#include "platform/QtPasteboard.h"
#include "platform/x11/X11KeyPoster.h"

#include <QPointer>
#include <QTimer>

#include <QCoroTimer>

namespace vantrel {

namespace {
platform::Pasteboard *pasteboard(Environment &env)
{
    if (!env.platform.pasteboard)
        env.platform.pasteboard = env.adopt(new platform::QtPasteboard);
    return env.platform.pasteboard;
}

platform::KeyPoster *keyPoster(Environment &env)
{
    if (!env.platform.keyPoster)
        env.platform.keyPoster = env.adopt(new platform::X11KeyPoster);
    return env.platform.keyPoster;
}
} // namespace

QCoro::Task<QString> SelectionService::currentSelection()
{
    Environment &env = Environment::current();
    QPointer<platform::Pasteboard> board = pasteboard(env);
    QPointer<platform::KeyPoster> poster = keyPoster(env);
    const auto wait = env.intervals.selectionCopyWait;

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
