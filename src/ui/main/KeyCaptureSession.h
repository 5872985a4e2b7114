#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace vantrel {

class HotkeyManager;
class ShortcutEditorState;

// Records a shortcut's key combination by pressing it. While it listens, the hot-key manager
// hands it the next key press of the session instead of matching shortcuts; the press becomes
// the editor's label and numbers. It listens for a limited time, reporting its progress each
// tick, and a cancel (or the time running out) puts the label of before back.
class KeyCaptureSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isCapturing READ isCapturing NOTIFY capturingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
public:
    using Clock = std::function<QDateTime()>;

    KeyCaptureSession(ShortcutEditorState *state, HotkeyManager *hotkeys, Clock clock, std::chrono::milliseconds tick,
                      std::chrono::milliseconds limit, QObject *parent = nullptr);
    ~KeyCaptureSession() override;

    bool isCapturing() const { return m_capturing; }
    // 0 to 1: the share of the time limit gone.
    double progress() const { return m_progress; }

    void start();
    // Leaves listening and puts the label of before back.
    void cancel();
    // Another part of the application hands in a finished label; while no capture runs, nothing
    // changes.
    void finishWithLabel(const QString &label);

    // The label of one press: "⌘+⇧+K", "J", "Key(53)".
    static QString formatKeySequence(quint32 keyCode, quint32 modifiers);

Q_SIGNALS:
    void capturingChanged(bool capturing);
    void progressChanged(double progress);

private:
    void tick();
    void pressed(qint64 keyCode, qint64 modifiers);
    // Leaves listening; the label stays as it is.
    void complete();
    void stopListening();

    QPointer<ShortcutEditorState> m_state;
    QPointer<HotkeyManager> m_hotkeys;
    Clock m_clock;
    std::chrono::milliseconds m_limit;
    QTimer m_timer;
    bool m_capturing = false;
    double m_progress = 0;
    QString m_originalKeySequence;
    std::optional<QDateTime> m_startTime;
};

} // namespace vantrel
