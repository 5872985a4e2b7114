#include "TextActionRig.h"

#include "AccountTesting.h"
#include "RunSteps.h"
#include "StandInShortcuts.h"

#include "account/AccountServices.h"
#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "app/GlobalHotkeys.h"
#include "app/HotkeyRegistrar.h"
#include "app/PopupSink.h"
#include "core/platform/FocusReturn.h"
#include "ui/result/AIResultWindowController.h"
#include "ui/result/ResultWindowPresenter.h"

#include <QSignalSpy>

namespace vantrel::testing {

TextActionRig::TextActionRig(Desktop desktop, const std::function<void(TestEnvironment &)> &prepare)
    : m_world(true, desktop)
{
    // Runs before services() so the test's changes to layers and intervals are what the services
    // copy.
    if (prepare)
        prepare(m_world);
    AppServices &root = m_world.services();
    m_userId = signInWithoutShortcuts(m_world).userId;

    AppDelegate::Services core;
    core.session = root.account().session();
    core.systemEvents = m_world.env().platform.systemEvents;
    core.intervals = m_world.env().intervals;
    m_delegate = std::make_unique<AppDelegate>(core, &m_surface);
    // As the desktop shell does: deactivating gives the keyboard back to the user's application.
    m_surface.onDeactivate = [focus = QPointer<platform::FocusReturn>(m_world.env().platform.focusReturn)] {
        if (focus)
            focus->returnFocus();
    };
    auto hotkeys = std::make_unique<GlobalHotkeys>(root, m_delegate.get());
    m_hotkeys = hotkeys.get();
    m_presenter = std::make_unique<ResultWindowPresenter>(m_hotkeys->popupSink(), m_delegate.get(),
                                                          AIResultWindowServices::from(root));
    // Ownership of the hot keys passes to the delegate, and m_hotkeys stays valid only while the
    // delegate lives.
    m_delegate->setHotkeyDispatch(std::move(hotkeys));
    QObject::connect(m_hotkeys->popupSink(), &PopupSink::popupAnswered, m_presenter.get(),
                     [this](const PopupAnswer &answer) { m_results << answer; });

    // The spy exists before launch, so a settle emitted during launch is still counted. The wait's
    // result is ignored.
    QSignalSpy settled(m_hotkeys->registrar(), &HotkeyRegistrar::registrationSettled);
    m_delegate->applicationDidFinishLaunching();
    settled.wait(5000);
}

TextActionRig::~TextActionRig()
{
    // The windows go before the services they observe.
    m_presenter.reset();
    m_delegate.reset();
}

void TextActionRig::add(const QString &name, const QString &keys, const QString &action, const QString &promptTemplate)
{
    m_world.backend().module<StandInShortcuts>().add(m_userId, name, keys, promptTemplate, QStringLiteral("gemini-2.5-flash"),
                                                     action);
}

bool TextActionRig::registerAll()
{
    QSignalSpy settled(m_hotkeys->registrar(), &HotkeyRegistrar::registrationSettled);
    m_hotkeys->registrar()->registerGlobalHotkeys();
    // A pass that settled during the call already fills the spy; otherwise this waits up to five
    // seconds.
    return !settled.isEmpty() || settled.wait(5000);
}

QList<PopupAnswer> TextActionRig::results() const
{
    return m_results;
}

AIResultWindowController *TextActionRig::window() const
{
    return m_presenter->current();
}

QStringList TextActionRig::steps()
{
    return runSteps(m_world.backend());
}

} // namespace vantrel::testing
