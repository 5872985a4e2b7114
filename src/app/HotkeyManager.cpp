/*
 * Turns shortcut registrations into grabs on the platform hot-key centre. A shortcut of one step
 * grabs its combination under a per-id number, and its handler runs when that number is pressed. A
 * sequence grabs only its first step, which can be shared with other sequences, and then matches
 * its later steps from presses seen by the key observer. Every change to capture mode, the pending
 * window or the set of bare first steps is followed by followKeyNeed(), which starts the observer
 * while wantsKeys() holds and stops it otherwise.
 */
#include "app/HotkeyManager.h"

#include "core/Console.h"
#include "core/Environment.h"
#include "core/platform/HotKeyCenter.h"
#include "core/platform/KeyTap.h"

namespace vantrel {

HotkeyManager::HotkeyManager(platform::HotKeyCenter *hotKeys, platform::KeyTap *keyTap, Timing timing,
                             std::function<QDateTime()> clock)
    : m_hotKeyCenter(PlatformLayers::required(hotKeys, "hot-key centre"))
    , m_keyTap(PlatformLayers::required(keyTap, "key observer"))
    , m_timing(timing)
    , m_clock(std::move(clock))
{
    connect(m_hotKeyCenter, &platform::HotKeyCenter::hotKeyPressed, this, &HotkeyManager::onHotKeyPressed);
    connect(m_keyTap, &platform::KeyTap::keyPressed, this, &HotkeyManager::onKeyPressed);
    connect(m_keyTap, &platform::KeyTap::interrupted, this, &HotkeyManager::onTapInterrupted);
    m_tapRetry.setInterval(m_timing.keyTapRetry);
    connect(&m_tapRetry, &QTimer::timeout, this, [this] {
        // The retry stops once the observer is no longer needed or has finally started; until then
        // it tries again every keyTapRetry.
        if (!wantsKeys() || ensureEventTapInstalled())
            m_tapRetry.stop();
    });
    // After the window no sequence can match any more: what was typed is forgotten, and the
    // observer goes quiet again.
    m_pending.setSingleShot(true);
    m_pending.setInterval(m_timing.keySequenceWindow);
    connect(&m_pending, &QTimer::timeout, this, [this] {
        m_recent.clear();
        followKeyNeed();
    });
}

HotkeyManager::~HotkeyManager()
{
    // The layers may already be gone with the environment; only give back live grabs.
    if (m_hotKeyCenter) {
        // Plain hot keys and shared first-step grabs each hold their own number on the centre, so
        // both lists are given back.
        for (const HotKey &hotKey : std::as_const(m_hotKeys))
            m_hotKeyCenter->unregisterHotKey(hotKey.number);
        for (const SequenceStart &start : std::as_const(m_starts))
            m_hotKeyCenter->unregisterHotKey(start.number);
    }
}


// An id keeps its number for the life of the manager, because nothing removes it from m_numbers.
// Re-registering a shortcut therefore reuses its number. First-step grabs draw from the same
// counter, so their numbers never clash with a shortcut's.
quint32 HotkeyManager::hotKeyId(const QString &id)
{
    auto it = m_numbers.find(id);
    if (it == m_numbers.end())
        it = m_numbers.insert(id, m_nextNumber++);
    return it.value();
}

HotkeyManager::Registration HotkeyManager::registerShortcut(const ShortcutKeys &shortcut, Handler handler)
{
    // The id's earlier hot key, sequence and handler go first, so switching a shortcut between a
    // single key and a sequence leaves nothing of the old form behind.
    unregisterHotkey(shortcut.id);
    const bool hasText = !shortcut.keySequence.trimmed().isEmpty();
    const QList<KeyStep> steps = hasText ? KeyHelpers::parseSequenceLabels(shortcut.keySequence) : QList<KeyStep>{};
    // A text that parses into two or more steps goes to sequence matching. A text of exactly one
    // step is registered like a plain combination.
    if (steps.size() > 1)
        return registerSequence(shortcut.id, steps, std::move(handler)) ? Registration::Sequence : Registration::Failed;
    // Key code 0 is the A key: a text that names no key, or no text and code 0, means that no
    // key was chosen, and must never grab the bare A key.
    KeyStep combination;
    if (steps.size() == 1)
        combination = steps.first();
    else if (!hasText && shortcut.keyCode != 0)
        combination = KeyStep{shortcut.keyCode, shortcut.modifiers & KeyHelpers::modifierMask};
    else
        return Registration::None;
    // A function key is the only key that may be grabbed without a modifier.
    if (combination.modifiers == 0 && !KeyHelpers::isFunctionKey(combination.keyCode)) {
        Console::line(QStringLiteral("[HotkeyManager] Not registering hotkey for %1: %2 has no modifier, and a global "
                                     "grab would take that key from every application")
                          .arg(shortcut.id, KeyHelpers::stepLabel(combination)));
        return Registration::Skipped;
    }
    const bool registered = registerHotkey(shortcut.id, quint32(combination.keyCode), quint32(combination.modifiers),
                                           std::move(handler));
    return registered ? Registration::HotKey : Registration::Failed;
}

bool HotkeyManager::registerHotkey(const QString &id, quint32 keyCode, quint32 modifiers, Handler handler)
{
    Console::line(QStringLiteral("[HotkeyManager] Registering hotkey: id=%1, keyCode=%2, modifiers=%3")
                      .arg(id).arg(keyCode).arg(modifiers));
    // The number is reserved before the grab is attempted, so it stays with the id even if the
    // centre refuses it.
    const quint32 number = hotKeyId(id);
    Console::line(QStringLiteral("[HotkeyManager] EventHotKeyID: signature=%1, id=%2").arg(signature).arg(number));
    // A second registration under one id replaces the first instead of leaking its grab.
    if (const auto old = m_hotKeys.constFind(id); old != m_hotKeys.cend()) {
        m_hotKeyCenter->unregisterHotKey(old->number);
        m_hotKeys.erase(old);
    }
    const int status = m_hotKeyCenter->registerHotKey(number, keyCode, modifiers);
    Console::line(QStringLiteral("[HotkeyManager] RegisterEventHotKey status: %1").arg(status));
    // On failure nothing is stored, so the id has neither a hot-key record nor a handler.
    if (status != platform::HotKeyCenter::NoError) {
        Console::line(QStringLiteral("[HotkeyManager] Failed to register hotkey for %1, status: %2").arg(id).arg(status));
        return false;
    }
    m_hotKeys.insert(id, HotKey{number, KeyStep{keyCode, modifiers}});
    // Handlers are keyed by number because onHotKeyPressed receives only the number.
    m_handlers.insert(number, std::move(handler));
    Console::line(QStringLiteral("[HotkeyManager] Successfully registered hotkey for %1").arg(id));
    return true;
}

bool HotkeyManager::registerSequence(const QString &id, const QList<KeyStep> &sequence, Handler handler)
{
    // Dropping the id's earlier sequence releases its share of any first-step grab before the new
    // one is counted.
    forgetSequence(id);
    m_sequences.insert(id, sequence);
    // The handler is stored under the id's own number, although no hot key carries it; takeStep
    // finds it again through hotKeyId(id).
    if (handler)
        m_handlers.insert(hotKeyId(id), std::move(handler));
    if (sequence.isEmpty())
        return false; // stored, and never matches
    const KeyStep first{sequence.first().keyCode, sequence.first().modifiers & KeyHelpers::modifierMask};
    bool started = true;
    if (first.modifiers == 0 && !KeyHelpers::isFunctionKey(first.keyCode)) {
        // A bare key cannot be grabbed without taking it from every application: only the
        // observer, running all the time, sees it.
        m_bareStarts.insert(id);
    } else {
        // Sequences that begin with the same combination share one grab. For example, two
        // sequences starting with the same combination register it once, and both ids join its
        // set.
        auto start = std::find_if(m_starts.begin(), m_starts.end(),
                                  [&](const SequenceStart &s) { return s.combination == first; });
        if (start == m_starts.end()) {
            const quint32 number = m_nextNumber++;
            const int status = m_hotKeyCenter->registerHotKey(number, quint32(first.keyCode), quint32(first.modifiers));
            if (status == platform::HotKeyCenter::NoError)
                start = m_starts.insert(m_starts.end(), SequenceStart{number, first, {}});
            else
                Console::line(QStringLiteral("[HotkeyManager] Failed to register the first step of %1, status: %2")
                                  .arg(id).arg(status));
        }
        if (start != m_starts.end())
            start->ids.insert(id);
        started = start != m_starts.end();
    }
    // Only a bare first step makes followKeyNeed start the observer now. A grabbed first step
    // starts it later, when that first step is pressed.
    const bool observable = tapCanRun();
    followKeyNeed();
    return started && observable;
}

void HotkeyManager::forgetSequence(const QString &id)
{
    // An id without a sequence returns here, so calling this for a plain hot-key id touches no
    // grab.
    if (!m_sequences.remove(id))
        return;
    m_bareStarts.remove(id);
    for (auto start = m_starts.begin(); start != m_starts.end();) {
        start->ids.remove(id);
        // A first-step grab is given back only when its last sequence leaves. erase returns the
        // next element, so the iterator is advanced only when nothing was erased.
        if (start->ids.isEmpty()) {
            m_hotKeyCenter->unregisterHotKey(start->number);
            start = m_starts.erase(start);
        } else {
            ++start;
        }
    }
    followKeyNeed();
}

void HotkeyManager::unregisterHotkey(const QString &id)
{
    const auto number = m_numbers.constFind(id);
    // An id that was never numbered has registered nothing.
    if (number == m_numbers.cend())
        return;
    if (const auto hotKey = m_hotKeys.constFind(id); hotKey != m_hotKeys.cend()) {
        m_hotKeyCenter->unregisterHotKey(hotKey->number);
        m_hotKeys.erase(hotKey);
    }
    forgetSequence(id);
    // The handler goes, but the number stays reserved for the id in m_numbers.
    m_handlers.remove(number.value());
}

void HotkeyManager::unregisterAll()
{
    for (const HotKey &hotKey : std::as_const(m_hotKeys))
        m_hotKeyCenter->unregisterHotKey(hotKey.number);
    for (const SequenceStart &start : std::as_const(m_starts))
        m_hotKeyCenter->unregisterHotKey(start.number);
    m_hotKeys.clear();
    m_handlers.clear();
    // A deleted shortcut's sequence must not keep matching (and hiding a live one).
    m_sequences.clear();
    m_starts.clear();
    m_bareStarts.clear();
    // A half-typed sequence must not complete against the list registered next.
    m_recent.clear();
    m_pending.stop();
    followKeyNeed();
}

void HotkeyManager::beginChanges()
{
    m_hotKeyCenter->beginChanges();
}

void HotkeyManager::endChanges()
{
    m_hotKeyCenter->endChanges();
}

void HotkeyManager::startKeyCapture(CaptureCallback callback)
{
    Console::line(QStringLiteral("[HotkeyManager] Starting key capture mode"));
    // Capture mode is set before the observer is installed, so wantsKeys() already holds by the
    // time the observer delivers a press.
    m_captureMode = true;
    m_captureCallback = std::move(callback);
    ensureEventTapInstalled();
}

void HotkeyManager::stopKeyCapture()
{
    Console::line(QStringLiteral("[HotkeyManager] Stopping key capture mode"));
    m_captureMode = false;
    m_captureCallback = nullptr;
    followKeyNeed();
}

bool HotkeyManager::isWatchingKeys() const
{
    return m_keyTap && m_keyTap->isRunning();
}

bool HotkeyManager::tapCanRun()
{
    // A running observer counts without probing. Otherwise the probe checks whether it could
    // start, and a failed probe is tried once more through the permission request.
    if (m_keyTap->isRunning() || m_keyTap->probe())
        return true;
    Console::line(QStringLiteral("[HotkeyManager] FAILED to create event tap; check Input Monitoring permission"));
    requestInputMonitoringPermission();
    return false;
}

void HotkeyManager::followKeyNeed()
{
    if (!wantsKeys()) {
        m_tapRetry.stop();
        if (m_keyTap->isRunning())
            m_keyTap->stop();
        // The flag is cleared with the observer, so ensureEventTapInstalled() starts it again
        // rather than trusting a stale flag.
        m_tapInstalled = false;
        return;
    }
    if (m_keyTap->isRunning())
        return;
    // Quietly: this happens at every first step typed.
    m_tapInstalled = m_keyTap->start();
    // The retry timer is started only once; while it is active, later failures leave it running.
    if (!m_tapInstalled && !m_tapRetry.isActive())
        m_tapRetry.start();
}

bool HotkeyManager::ensureEventTapInstalled()
{
    // This trusts the flag and does not ask the observer whether it is still running.
    if (m_tapInstalled) {
        Console::line(QStringLiteral("[HotkeyManager] Event tap already installed"));
        return true;
    }
    Console::line(QStringLiteral("[HotkeyManager] Installing event tap..."));
    if (!m_keyTap->start()) {
        Console::line(QStringLiteral("[HotkeyManager] FAILED to create event tap; check Input Monitoring permission"));
        requestInputMonitoringPermission();
        return false;
    }
    m_tapInstalled = true;
    Console::line(QStringLiteral("[HotkeyManager] Event tap created successfully"));
    Console::line(QStringLiteral("[HotkeyManager] Event tap enabled and added to run loop"));
    return true;
}

bool HotkeyManager::requestInputMonitoringPermission()
{
    Console::line(QStringLiteral("[HotkeyManager] Requesting Input Monitoring permission..."));
    // This only probes the observer, and the result of the probe is the answer.
    const bool granted = m_keyTap->probe();
    Console::line(granted ? QStringLiteral("[HotkeyManager] Input Monitoring permission granted")
                          : QStringLiteral("[HotkeyManager] Input Monitoring permission denied or not available"));
    return granted;
}

void HotkeyManager::onHotKeyPressed(quint32 number)
{
    const auto start = std::find_if(m_starts.cbegin(), m_starts.cend(),
                                    [&](const SequenceStart &s) { return s.number == number; });
    // First-step grabs are checked before handlers, since their numbers come from the shared
    // counter and never carry a handler.
    if (start != m_starts.cend()) {
        // A first step: the rest of its sequences come through the observer, for the window.
        const KeyStep step = start->combination;
        // The window starts before followKeyNeed() so that wantsKeys() is already true and the
        // observer starts. Pressing the first step again restarts the window.
        m_pending.start();
        followKeyNeed();
        takeStep(step);
        return;
    }
    // A copy runs, so the handler survives re-registering everything while it runs.
    const Handler handler = m_handlers.value(number);
    if (handler)
        handler();
}

bool HotkeyManager::isGrabbed(const KeyStep &press) const
{
    // Presses are compared with masked modifiers, the same way onKeyPressed masks them.
    for (const HotKey &hotKey : m_hotKeys) {
        if (hotKey.combination == press)
            return true;
    }
    return std::any_of(m_starts.cbegin(), m_starts.cend(), [&](const SequenceStart &s) { return s.combination == press; });
}

void HotkeyManager::onKeyPressed(qint64 keyCode, qint64 modifiers)
{
    const KeyStep press{keyCode, modifiers & KeyHelpers::modifierMask};
    if (m_captureMode) {
        // In capture mode, presses the observer reports as unknownKey are ignored.
        if (keyCode == platform::KeyTap::unknownKey)
            return;
        Console::line(QStringLiteral("[HotkeyManager] Key capture mode: capturing keyCode=%1, modifiers=%2")
                          .arg(press.keyCode).arg(press.modifiers));
        if (m_captureCallback) {
            // The callback runs on a later turn of the event loop, from a copy held by the lambda.
            // It may therefore call stopKeyCapture(), which clears m_captureCallback, without
            // destroying the function that is running.
            QTimer::singleShot(0, this, [callback = m_captureCallback, press] {
                callback(press.keyCode, press.modifiers);
            });
        }
        return;
    }
    // Presses still on their way when the observer stopped: nothing is pending any more.
    if (!wantsKeys())
        return;
    // The press already ran its hot key (or began its sequence through it): as a step seen
    // here too it would count twice.
    if (isGrabbed(press))
        return;
    takeStep(press);
}

void HotkeyManager::takeStep(const KeyStep &press)
{
    const QDateTime now = m_clock();
    const qint64 window = m_timing.keySequenceWindow.count();
    m_recent.append(Press{press, now});
    // Presses older than the window are dropped. With a 1000 ms window, a press made at 0 ms is
    // gone when one arrives at 1000 ms, because 1000 >= 1000.
    m_recent.removeIf([&](const Press &p) { return p.time.msecsTo(now) >= window; });

    // Sequences are tried in the map's id order, and the first match wins. For example, after
    // presses A then B, both "A B" and "B" match the tail, and the one whose id sorts first runs.
    for (auto it = m_sequences.cbegin(); it != m_sequences.cend(); ++it) {
        const QList<KeyStep> &steps = it.value();
        if (steps.isEmpty() || m_recent.size() < steps.size())
            continue;
        // The offset lines the sequence up with the newest presses: with 4 recorded presses and 2
        // steps, presses 2 and 3 are compared with steps 0 and 1.
        const qsizetype offset = m_recent.size() - steps.size();
        bool matches = true;
        for (qsizetype i = 0; i < steps.size() && matches; ++i)
            matches = m_recent.at(offset + i).step == steps.at(i);
        if (!matches)
            continue;
        const QString id = it.key();
        Console::line(QStringLiteral("[HotkeyManager] Sequence matched for %1").arg(id));
        const auto handler = m_handlers.constFind(hotKeyId(id));
        if (handler != m_handlers.cend() && handler.value()) {
            Console::line(QStringLiteral("[HotkeyManager] Executing sequence handler for %1").arg(id));
            // The handler is queued, so it runs after the history is cleared and the observer's
            // need has been reassessed.
            QTimer::singleShot(0, this, handler.value());
        }
        m_recent.clear();
        m_pending.stop();
        followKeyNeed();
        return;
    }
}

void HotkeyManager::onTapInterrupted()
{
    Console::line(QStringLiteral("[HotkeyManager] Event tap stopped delivering; re-creating it"));
    m_tapInstalled = false;
    // Presses may have been lost while the observer was down, so the history is cleared to keep a
    // partial sequence from completing across the gap.
    m_recent.clear();
    if (wantsKeys() && !ensureEventTapInstalled())
        m_tapRetry.start();
}

} // namespace vantrel
