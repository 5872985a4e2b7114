#pragma once

#include "core/platform/VirtualKeys.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace vantrel {

// One key of a shortcut: the stored virtual key code and modifier mask.
struct KeyStep {
    qint64 keyCode = 0;
    qint64 modifiers = 0;
    friend bool operator==(const KeyStep &, const KeyStep &) = default;
};

// The stored key vocabulary shared with the backend and other clients: virtual key codes of an
// ANSI keyboard, the modifier mask bits and the labels the editor writes. Pure functions only.
class KeyHelpers
{
public:
    static constexpr qint64 commandMask = platform::VirtualKeys::commandMask;
    static constexpr qint64 shiftMask = platform::VirtualKeys::shiftMask;
    static constexpr qint64 optionMask = platform::VirtualKeys::optionMask;
    static constexpr qint64 controlMask = platform::VirtualKeys::controlMask;
    static constexpr qint64 modifierMask = platform::VirtualKeys::modifierMask;

    KeyHelpers() = delete;

    // 46 one-character keys (lower case) -> key code.
    static const QHash<QString, qint64> &charToKeyCode();
    // Key code -> label: the 46 keys upper-cased plus "Return", "Space", "Delete", "Tab".
    static const QHash<qint64, QString> &keyCodeToLabel();

    // Reads one key label back: the exact inverse of labelForKeyCode (letters in either case,
    // blanks around the label ignored). "Space" is the space bar, not the S key; "Key(50)" is 50.
    static std::optional<qint64> keyCode(const QString &label);
    static QString labelForKeyCode(qint64 keyCode);
    // F1 to F12, the only keys that may be global hot keys without a modifier.
    static bool isFunctionKey(qint64 keyCode);
    // "⌘", "⌥", "Control", "⇧" for the set bits, in that order, joined by "+".
    static QString modifiersLabel(qint64 modifiers);

    // The label of one step as the editor writes it: "⌘+⇧+K", "Control+J", "J".
    static QString stepLabel(const KeyStep &step);
    // Reads one step label; none when no key is named.
    static std::optional<KeyStep> parseStepLabel(const QString &label);
    // Steps of a key-sequence text (labels separated by ","); labels naming no key are skipped.
    static QList<KeyStep> parseSequenceLabels(const QString &text);
    // Step labels joined by ", ", read back by parseSequenceLabels.
    static QString sequenceText(const QList<KeyStep> &steps);
};

} // namespace vantrel
