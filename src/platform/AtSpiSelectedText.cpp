#include "platform/AtSpiSelectedText.h"

#include "core/Log.h"
#include "platform/AtSpiCalls.h"
#include "platform/AtSpiFocusSearch.h"
#include "platform/AtSpiFrontApplication.h"
#include "platform/AtSpiHoldingPage.h"
#include "platform/AtSpiPageWalk.h"
#include "platform/AtSpiScreenReaderPresence.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QScopeGuard>

#include <algorithm>

namespace vantrel::platform {

namespace {
// A role asked of a control that just gained the focus.
constexpr int kRoleAnswerMs = 2000;
using Kind = SelectionReading::Kind;
} // namespace

AtSpiSelectedText::AtSpiSelectedText(AtSpiScreenReaderPresence *bus, QObject *parent)
    : AccessibleSelection(parent)
    , m_bus(bus)
{
    if (m_bus) {
        connect(m_bus, &AtSpiScreenReaderPresence::busJoined, this, &AtSpiSelectedText::followFocus);
        followFocus();
    }
}

void AtSpiSelectedText::followFocus()
{
    // Each join is a new connection, under the same name as the one before it.
    const QString connection = m_bus ? m_bus->busConnectionName() : QString();
    if (connection.isEmpty())
        return;
    // What was told on an earlier connection is of applications that may have gone.
    m_memory.clear();
    ++m_joins;
    m_asking = false;
    m_askAt = kApplicationsBeforeAsking;
    m_following.clear();
    m_followedSince.reset();
    // Every application tells the focus while a reader listens for it; nothing is asked of them.
    // Matched by interface and member alone: a match on a sender's name would cost a blocking
    // round trip for its owner.
    QDBusConnection bus(connection);
    bus.disconnect(QString(), QString(), atspi::kEventObject, atspi::kStateChanged, this, SLOT(onStateChanged(QDBusMessage)));
    if (bus.connect(QString(), QString(), atspi::kEventObject, atspi::kStateChanged, this, SLOT(onStateChanged(QDBusMessage)))) {
        m_following = connection;
        m_followedSince = std::chrono::steady_clock::now();
    }
}

void AtSpiSelectedText::forgetDeparted(const QStringList &onTheBus)
{
    // Watching the bus for every connection that leaves costs each key press a reader hears a
    // round trip on a busy bus: the registry's list, asked at every reading anyway, tells it.
    m_memory.forgetAllBut(onTheBus);
}

void AtSpiSelectedText::askWhoIsOnTheBus()
{
    constexpr int kNamesAnswerMs = 2000;
    if (m_asking || m_following.isEmpty())
        return;
    m_asking = true;
    // An application heard of after the question was sent may be missing from the answer.
    const quint64 heardBy = m_memory.mark();
    const quint64 join = m_joins;
    QDBusMessage ask = QDBusMessage::createMethodCall(atspi::kBusDaemon, atspi::kBusDaemonPath, atspi::kBusDaemon, QStringLiteral("ListNames"));
    auto *answer = new QDBusPendingCallWatcher(QDBusConnection(m_following).asyncCall(ask, kNamesAnswerMs), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, heardBy, join](QDBusPendingCallWatcher *watcher) {
        watcher->deleteLater();
        if (join != m_joins)
            return;
        m_asking = false;
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("as"))
            m_memory.forgetAllBut(reply.arguments().constFirst().toStringList(), heardBy);
        // Asked again once twice as many are remembered: however many stay on the bus, and
        // whether it answered or not, it is asked no more often than new applications come.
        m_askAt = std::max(kApplicationsBeforeAsking, 2 * m_memory.applications());
    });
}

void AtSpiSelectedText::rememberPasswordField(const QString &bus, const QString &path)
{
    m_memory.rememberPasswordField(bus, path);
}

bool AtSpiSelectedText::wasPasswordField(const QString &bus, const QString &path) const
{
    return m_memory.wasPasswordField(bus, path);
}

void AtSpiSelectedText::onStateChanged(const QDBusMessage &event)
{
    const QVariantList arguments = event.arguments();
    if (arguments.size() < 2 || arguments.at(0).toString() != QLatin1String("focused") || arguments.at(1).toInt() != 1
        || event.service().isEmpty())
        return;
    const QString bus = event.service();
    const quint64 gain = m_memory.gained(bus, event.path(), std::chrono::steady_clock::now());
    if (m_memory.applications() >= m_askAt)
        askWhoIsOnTheBus();
    // Its role tells a password field; asked now, while the control is there. Until it is told,
    // the control counts as one.
    QDBusMessage ask = QDBusMessage::createMethodCall(bus, event.path(), atspi::kAccessible, atspi::kGetRole);
    ask.setAutoStartService(false);
    auto *answer = new QDBusPendingCallWatcher(QDBusConnection(m_following).asyncCall(ask, kRoleAnswerMs), this);
    const quint64 join = m_joins;
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, bus, path = event.path(), gain, join](QDBusPendingCallWatcher *watcher) {
        watcher->deleteLater();
        if (join != m_joins)
            return;
        // Unanswered, it stays one.
        const std::optional<uint> role = atspi::roleOf(watcher->reply());
        if (role && *role == atspi::kRolePasswordText)
            m_memory.rememberPasswordField(bus, path);
        m_memory.roleTold(bus, gain, !role || *role == atspi::kRolePasswordText);
    });
}

std::optional<AtSpiSelectedText::FocusGain> AtSpiSelectedText::lastFocusOf(const QString &bus) const
{
    return m_memory.lastGain(bus);
}

std::optional<SelectionReading::Moment> AtSpiSelectedText::lastFocusGainOf(const QString &bus, const QString &path) const
{
    const std::optional<FocusGain> last = m_memory.lastGain(bus);
    if (!last || last->path != path)
        return std::nullopt;
    return last->at;
}

QList<SelectionReading::Span> AtSpiSelectedText::passwordFocusOf(const QString &bus) const
{
    return m_memory.passwordFocus(bus);
}

QCoro::Task<SelectionReading> AtSpiSelectedText::selectedText(Front front, std::chrono::milliseconds deadlineIn)
{
    QPointer<AtSpiSelectedText> self(this);
    const QDeadlineTimer deadline(deadlineIn);
    const QString connection = m_bus ? m_bus->busConnectionName() : QString();
    if (connection.isEmpty())
        co_return SelectionReading{};
    QElapsedTimer took;
    took.start();
    const quint64 sentBefore = atspi::questionsSent();
    const auto logged = qScopeGuard([&] {
        qCDebug(Log::platform) << "AtSpiSelectedText: read in" << took.elapsed() << "ms with" << (atspi::questionsSent() - sentBefore)
                               << "questions";
    });
    const QDBusConnection bus(connection);

    const AtSpiFrontApplication::Applications applications = co_await AtSpiFrontApplication::find(bus, front, deadline);
    if (!self)
        co_return SelectionReading{};
    if (!applications.onTheBus.isEmpty())
        forgetDeparted(applications.onTheBus);
    const std::optional<atspi::Object> &application = applications.front;
    if (!application)
        co_return SelectionReading{deadline.hasExpired() ? Kind::Untold : Kind::NotOnBus};
    // Whatever this reading finds, the password fields that had the focus go with it.
    const auto reading = [self, bus = application->bus](Kind kind, QString text = {}) {
        SelectionReading read{kind, std::move(text), self ? self->passwordFocusOf(bus) : QList<SelectionReading::Span>()};
        if (self)
            read.followedSince = self->m_followedSince;
        return read;
    };

    const std::optional<FocusGain> last = lastFocusOf(application->bus);
    const std::optional<QString> toldLast = last ? std::optional(last->path) : std::nullopt;
    const std::optional<AtSpiFocusSearch::Found> focused = co_await AtSpiFocusSearch::controlThatHadTheFocus(bus, *application, toldLast, deadline);
    if (!focused || !self)
        co_return reading(Kind::Untold);
    const std::optional<uint> role =
        atspi::roleOf(co_await atspi::askObject(bus, focused->control, atspi::kAccessible, atspi::kGetRole, atspi::noArguments(), deadline));
    if (!role || !self)
        co_return reading(Kind::Untold);
    // A password field may tell its mask as text, or worse; either way it is not the user's
    // selection to send. One that a "show password" switch made a plain field still holds it.
    if (*role == atspi::kRolePasswordText)
        rememberPasswordField(application->bus, focused->control.path);
    if (wasPasswordField(application->bus, focused->control.path))
        co_return reading(Kind::Withheld);

    // A focused part of a page (a link, a summary) tells only its own share of the page's
    // selection: the page is read instead. A field keeps its own.
    std::optional<atspi::Object> holding;
    if (!focused->editable && !atspi::isDocument(*role))
        holding = co_await AtSpiHoldingPage::of(bus, focused->control, deadline);
    if (!self)
        co_return SelectionReading{};
    const atspi::Object control = holding.value_or(focused->control);

    // Its selection, or one inside it: a page's selection sits in the paragraph, not the document.
    const bool page = (holding || atspi::isDocument(*role)) && !focused->editable;
    const AtSpiPageWalk::Walk walk = co_await AtSpiPageWalk::walkInside(bus, control, page, deadline);
    if (!self)
        co_return SelectionReading{};
    for (const QString &field : walk.passwordFields)
        rememberPasswordField(application->bus, field);
    switch (walk.end) {
    case AtSpiPageWalk::Walk::End::Selection:
        // A range that holds nothing is a caret, not a selection.
        co_return walk.selected.isEmpty() ? reading(Kind::NothingSelected) : reading(Kind::Selected, walk.selected);
    case AtSpiPageWalk::Walk::End::AcrossParts: {
        SelectionReading across = reading(Kind::AcrossParts);
        across.partWords = walk.partWords;
        // Firefox tells its page's focus again as the shortcut's keys let the keyboard go: a gain
        // heard since this reading began, or as it began (the news and the keys' press race), is
        // the keys' doing, and no page the user came to.
        const auto began = std::chrono::steady_clock::now() - std::chrono::milliseconds(took.elapsed());
        const std::optional<SelectionReading::Moment> gained = lastFocusGainOf(focused->control.bus, focused->control.path);
        if (gained && *gained < began - SelectionReading::focusNewsMargin)
            across.untoldDocumentFocused = gained;
        co_return across;
    }
    case AtSpiPageWalk::Walk::End::Untold:
        co_return reading(Kind::Untold);
    case AtSpiPageWalk::Walk::End::Walked:
        break;
    }
    // A control without text of its own (a terminal's or an editor's drawing, a button) does not
    // tell what is selected around it.
    if (!walk.offersText)
        co_return reading(Kind::NoTextOfItsOwn);
    // A text field or an editor tells its own selection.
    if (!page)
        co_return reading(Kind::NothingSelected);
    // A page selected whole, or from one paragraph into the next, is reported by no part of it:
    // such a page puts its caret nowhere. A page whose caret is somewhere has had its selection
    // cleared (a caret move, a click, Escape) or has none yet.
    const std::optional<int> caret = co_await atspi::caretOf(bus, control, deadline);
    if (!self)
        co_return SelectionReading{};
    if (!caret)
        co_return reading(Kind::Untold);
    if (*caret >= 0)
        co_return reading(Kind::NothingSelected);
    // A page that puts its caret nowhere and reports nothing may also have nothing selected: a
    // new page says the same, while its browser still holds what was selected on the one before.
    // Its own words tell what of it may be selected.
    SelectionReading untold = reading(Kind::PageUntold);
    untold.untoldDocumentFocused = lastFocusGainOf(focused->control.bus, focused->control.path);
    untold.pageText = AtSpiPageWalk::wordsOf(walk, control.path);
    co_return untold;
}

} // namespace vantrel::platform
