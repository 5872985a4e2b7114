/*
 * Runs one key capture at a time for the shortcut editor. start saves the current label, starts a
 * repeating timer and asks the hot-key manager to pass presses on. Each tick turns the clock's
 * elapsed time into progress and cancels at the limit. A press or a handed-in label completes the
 * capture, stopping the timer and the manager's capture before the state changes; cancel puts the
 * saved label back.
 */
#include "ui/main/KeyCaptureSession.h"

#include "app/HotkeyManager.h"
#include "shortcuts/KeyHelpers.h"
#include "ui/main/ShortcutEditorState.h"

namespace vantrel {

KeyCaptureSession::KeyCaptureSession(ShortcutEditorState *state, HotkeyManager *hotkeys, Clock clock,
                                     std::chrono::milliseconds tick, std::chrono::milliseconds limit, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_hotkeys(hotkeys)
    , m_clock(std::move(clock))
    , m_limit(limit)
{
    m_timer.setInterval(tick);
    connect(&m_timer, &QTimer::timeout, this, &KeyCaptureSession::tick);
}

KeyCaptureSession::~KeyCaptureSession()
{
    // An editor closed mid-capture gives the keyboard back to shortcut matching.
    if (m_capturing && m_hotkeys)
        m_hotkeys->stopKeyCapture();
}

QString KeyCaptureSession::formatKeySequence(quint32 keyCode, quint32 modifiers)
{
    const QString m = KeyHelpers::modifiersLabel(modifiers);
    const QString k = KeyHelpers::labelForKeyCode(keyCode);
    return m.isEmpty() ? k : m + QLatin1Char('+') + k;
}

void KeyCaptureSession::start()
{
    if (m_capturing || !m_state)
        return;
    // cancel restores this saved label; an empty one is not restored.
    m_originalKeySequence = m_state->keySequence();
    m_startTime = m_clock();
    m_capturing = true;
    m_progress = 0;
    m_timer.start();
    Q_EMIT capturingChanged(true);
    Q_EMIT progressChanged(0);
    if (m_hotkeys) {
        QPointer<KeyCaptureSession> self(this);
        m_hotkeys->startKeyCapture([self](qint64 keyCode, qint64 modifiers) {
            // Handled on a later turn: a press queued before the capture ended is dropped there.
            QTimer::singleShot(0, self, [self, keyCode, modifiers] {
                if (self)
                    self->pressed(keyCode, modifiers);
            });
        });
    }
}

void KeyCaptureSession::tick()
{
    // A tick that comes after listening has ended finds no start time and only stops the timer.
    if (!m_startTime) {
        m_timer.stop();
        return;
    }
    // With a 10000 ms limit, 2500 ms gone gives progress 0.25; a clock that goes backwards is
    // clamped to 0.
    const double elapsed = double(m_startTime->msecsTo(m_clock())) / double(m_limit.count());
    m_progress = std::min(std::max(elapsed, 0.0), 1.0);
    Q_EMIT progressChanged(m_progress);
    if (m_progress >= 1.0) {
        m_timer.stop();
        cancel();
    }
}

void KeyCaptureSession::pressed(qint64 keyCode, qint64 modifiers)
{
    if (!m_capturing || !m_state)
        return;
    const QString label = formatKeySequence(quint32(keyCode), quint32(modifiers));
    // Listening ends before the label changes, so the clash check sees the finished form.
    complete();
    m_state->setCapturedKeys(keyCode, modifiers, label);
}

void KeyCaptureSession::finishWithLabel(const QString &label)
{
    if (!m_capturing || !m_state)
        return;
    complete();
    m_state->setKeySequence(label);
    // Only a label is handed in, with no key numbers, so the label is set and the clash check is
    // run here.
    m_state->checkForDuplicateShortcut();
}

void KeyCaptureSession::stopListening()
{
    // Clears the flag, the timer, the progress and the start time; the saved label is left for
    // cancel and complete to clear.
    m_capturing = false;
    m_timer.stop();
    m_progress = 0;
    m_startTime.reset();
    if (m_hotkeys)
        m_hotkeys->stopKeyCapture();
}

void KeyCaptureSession::cancel()
{
    if (!m_capturing)
        return;
    stopListening();
    if (m_state && !m_originalKeySequence.isEmpty())
        m_state->setKeySequence(m_originalKeySequence);
    m_originalKeySequence.clear();
    Q_EMIT progressChanged(0);
    Q_EMIT capturingChanged(false);
}

void KeyCaptureSession::complete()
{
    stopListening();
    m_originalKeySequence.clear();
    Q_EMIT progressChanged(0);
    Q_EMIT capturingChanged(false);
}

} // namespace vantrel
