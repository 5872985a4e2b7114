#include "app/HotkeyManager.h"

#include "core/Console.h"
#include "core/Environment.h"
#include "platform/HotKeyCenter.h"
#include "platform/KeyTap.h"

namespace vantrel {

HotkeyManager::HotkeyManager()
{
    Environment &env = Environment::current();
    m_hotKeyCenter = PlatformLayers::required(env.platform.hotKeys, "hot-key centre");
    m_keyTap = PlatformLayers::required(env.platform.keyTap, "key observer");
    connect(m_hotKeyCenter, &platform::HotKeyCenter::hotKeyPressed, this, &HotkeyManager::onHotKeyPressed);
    connect(m_keyTap, &platform::KeyTap::keyPressed, this, &HotkeyManager::onKeyPressed);
    connect(m_keyTap, &platform::KeyTap::interrupted, this, &HotkeyManager::onTapInterrupted);
    m_tapRetry.setInterval(env.intervals.keyTapRetry);
    connect(&m_tapRetry, &QTimer::timeout, this, [this] {
        if (ensureEventTapInstalled())
            m_tapRetry.stop();
    });
}

HotkeyManager::~HotkeyManager()
{
    // The layers may already be gone with the environment; only give back live grabs.
    if (m_hotKeyCenter) {
        for (const HotKey &hotKey : std::as_const(m_hotKeys))
            m_hotKeyCenter->unregisterHotKey(hotKey.number);
    }
}

HotkeyManager *HotkeyManager::shared()
{
    return Environment::current().instance<HotkeyManager>();
}

quint32 HotkeyManager::hotKeyId(const QString &id)
{
    auto it = m_numbers.find(id);
    if (it == m_numbers.end())
        it = m_numbers.insert(id, m_nextNumber++);
    return it.value();
}

HotkeyManager::Registration HotkeyManager::registerShortcut(const ShortcutKeys &shortcut, Handler handler)
{
    unregisterHotkey(shortcut.id);
    const bool hasText = !shortcut.keySequence.trimmed().isEmpty();
    const QList<KeyStep> steps = hasText ? KeyHelpers::parseSequenceLabels(shortcut.keySequence) : QList<KeyStep>{};
    if (steps.size() > 1) {
        registerSequence(shortcut.id, steps, std::move(handler));
        return m_tapInstalled ? Registration::Sequence : Registration::Failed;
    }
    // Key code 0 is the A key: a text that names no key, or no text and code 0, means that no
    // key was chosen, and must never grab the bare A key.
    KeyStep combination;
    if (steps.size() == 1)
        combination = steps.first();
    else if (!hasText && shortcut.keyCode != 0)
        combination = KeyStep{shortcut.keyCode, shortcut.modifiers & KeyHelpers::modifierMask};
    else
        return Registration::None;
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
    const quint32 number = hotKeyId(id);
    Console::line(QStringLiteral("[HotkeyManager] EventHotKeyID: signature=%1, id=%2").arg(signature).arg(number));
    // A second registration under one id replaces the first instead of leaking its grab.
    if (const auto old = m_hotKeys.constFind(id); old != m_hotKeys.cend()) {
        m_hotKeyCenter->unregisterHotKey(old->number);
        m_hotKeys.erase(old);
    }
    const int status = m_hotKeyCenter->registerHotKey(number, keyCode, modifiers);
    Console::line(QStringLiteral("[HotkeyManager] RegisterEventHotKey status: %1").arg(status));
    if (status != platform::HotKeyCenter::NoError) {
        Console::line(QStringLiteral("[HotkeyManager] Failed to register hotkey for %1, status: %2").arg(id).arg(status));
        return false;
    }
    m_hotKeys.insert(id, HotKey{number, KeyStep{keyCode, modifiers}});
    m_handlers.insert(number, std::move(handler));
    Console::line(QStringLiteral("[HotkeyManager] Successfully registered hotkey for %1").arg(id));
    return true;
}

void HotkeyManager::registerSequence(const QString &id, const QList<KeyStep> &sequence, Handler handler)
{
    m_sequences.insert(id, sequence);
    if (handler)
        m_handlers.insert(hotKeyId(id), std::move(handler));
    ensureEventTapInstalled();
}

void HotkeyManager::unregisterHotkey(const QString &id)
{
    const auto number = m_numbers.constFind(id);
    if (number == m_numbers.cend())
        return;
    if (const auto hotKey = m_hotKeys.constFind(id); hotKey != m_hotKeys.cend()) {
        m_hotKeyCenter->unregisterHotKey(hotKey->number);
        m_hotKeys.erase(hotKey);
    }
    m_sequences.remove(id);
    m_handlers.remove(number.value());
}

void HotkeyManager::unregisterAll()
{
    for (const HotKey &hotKey : std::as_const(m_hotKeys))
        m_hotKeyCenter->unregisterHotKey(hotKey.number);
    m_hotKeys.clear();
    m_handlers.clear();
    // A deleted shortcut's sequence must not keep matching (and hiding a live one).
    m_sequences.clear();
    m_recent.clear();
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
    m_captureMode = true;
    m_captureCallback = std::move(callback);
    ensureEventTapInstalled();
}

void HotkeyManager::stopKeyCapture()
{
    Console::line(QStringLiteral("[HotkeyManager] Stopping key capture mode"));
    m_captureMode = false;
    m_captureCallback = nullptr;
}

bool HotkeyManager::ensureEventTapInstalled()
{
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
    const bool granted = m_keyTap->probe();
    Console::line(granted ? QStringLiteral("[HotkeyManager] Input Monitoring permission granted")
                          : QStringLiteral("[HotkeyManager] Input Monitoring permission denied or not available"));
    return granted;
}

void HotkeyManager::onHotKeyPressed(quint32 number)
{
    // A copy runs, so the handler survives re-registering everything while it runs.
    const Handler handler = m_handlers.value(number);
    if (handler)
        handler();
}

bool HotkeyManager::isGrabbed(const KeyStep &press) const
{
    for (const HotKey &hotKey : m_hotKeys) {
        if (hotKey.combination == press)
            return true;
    }
    return false;
}

void HotkeyManager::onKeyPressed(qint64 keyCode, qint64 modifiers)
{
    const KeyStep press{keyCode, modifiers & KeyHelpers::modifierMask};
    if (m_captureMode) {
        if (keyCode == platform::KeyTap::unknownKey)
            return;
        Console::line(QStringLiteral("[HotkeyManager] Key capture mode: capturing keyCode=%1, modifiers=%2")
                          .arg(press.keyCode).arg(press.modifiers));
        if (m_captureCallback) {
            QTimer::singleShot(0, this, [callback = m_captureCallback, press] {
                callback(press.keyCode, press.modifiers);
            });
        }
        return;
    }
    // The press already ran its hot key; as a sequence step it would run a second shortcut.
    if (isGrabbed(press))
        return;
    const QDateTime now = Environment::current().now();
    const qint64 window = Environment::current().intervals.keySequenceWindow.count();
    m_recent.append(Press{press, now});
    m_recent.removeIf([&](const Press &p) { return p.time.msecsTo(now) >= window; });

    for (auto it = m_sequences.cbegin(); it != m_sequences.cend(); ++it) {
        const QList<KeyStep> &steps = it.value();
        if (steps.isEmpty() || m_recent.size() < steps.size())
            continue;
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
            QTimer::singleShot(0, this, handler.value());
        }
        m_recent.clear();
        return;
    }
}

void HotkeyManager::onTapInterrupted()
{
    Console::line(QStringLiteral("[HotkeyManager] Event tap stopped delivering; re-creating it"));
    m_tapInstalled = false;
    m_recent.clear();
    if (!ensureEventTapInstalled())
        m_tapRetry.start();
}

} // namespace vantrel
