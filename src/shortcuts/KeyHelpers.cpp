/*
 * Translates between stored key steps (virtual key code plus modifier mask) and the text labels
 * the editor writes, in both directions. Two lazily built tables map one-character keys to codes
 * and codes to labels; word keys and "Key(N)" cover the other codes. Writing goes stepLabel, then
 * sequenceText. Reading goes splitSequence, then keyPart, then keyCode. keyPart and modifiersLabel
 * share one modifier order, so a written label reads back to the same step.
 */
#include "shortcuts/KeyHelpers.h"

#include "shortcuts/ModifierSymbol.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>

#include <array>
#include <utility>

namespace vantrel {

namespace {

constexpr std::array<std::pair<qint64, const char *>, 4> kWordKeys{{
    {36, "Return"}, {49, "Space"}, {51, "Delete"}, {48, "Tab"},
}};

// Largest code a "Key(N)" label is read back as; stored codes are registered as 32-bit values.
constexpr qint64 kLargestKeyCode = 0xFFFFFFFFLL;

// The order of this array is the order modifiersLabel writes names in. keyPart strips names in the
// same order.
const std::array<std::pair<ModifierSymbol, qint64>, 4> &modifierBits()
{
    static const std::array<std::pair<ModifierSymbol, qint64>, 4> bits{{
        {ModifierSymbol::command, KeyHelpers::commandMask},
        {ModifierSymbol::option, KeyHelpers::optionMask},
        {ModifierSymbol::control, KeyHelpers::controlMask},
        {ModifierSymbol::shift, KeyHelpers::shiftMask},
    }};
    return bits;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// What names the key once the modifier names and joiners are taken out.
QString keyPart(const QString &label, qint64 *mask = nullptr)
{
    QString rest = label;
    qint64 bits = 0;
    for (const auto &[symbol, bit] : modifierBits()) {
        const QString name = wire::word(symbol);
        if (rest.contains(name)) {
            bits |= bit;
            rest.remove(name);
        }
    }
    rest.remove(u'+');
    if (mask)
        *mask = bits;
    return rest.trimmed();
}

// The step labels of a sequence text. A "," is the comma key, not a separator, when the step it
// stands in names no key yet and only blanks lie between it and the next "," or the end:
// so "⌘+," and "," stay whole, while a leading, trailing or doubled separator yields nothing.
QStringList splitSequence(const QString &text)
{
    QStringList labels;
    QString current;
    auto flush = [&] {
        const QString label = trimBlanks(current);
        if (!label.isEmpty())
            labels.append(label);
        current.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u',') {
            current.append(c);
            continue;
        }
        qsizetype next = i + 1;
        while (next < text.size() && isBlank(text.at(next)))
            ++next;
        const bool endsStep = next == text.size() || text.at(next) == u',';
        // keyPart is asked without a mask only to see whether the step so far names a key.
        if (keyPart(current).isEmpty() && endsStep)
            current.append(c);
        else
            flush();
    }
    flush();
    return labels;
}

} // namespace

const QHash<QString, qint64> &KeyHelpers::charToKeyCode()
{
    static const QHash<QString, qint64> table = [] {
        QHash<QString, qint64> map;
        for (const auto &[character, code] : platform::VirtualKeys::characterKeys)
            map.insert(QString(QChar::fromLatin1(character)), code);
        return map;
    }();
    return table;
}

const QHash<qint64, QString> &KeyHelpers::keyCodeToLabel()
{
    static const QHash<qint64, QString> table = [] {
        QHash<qint64, QString> map;
        // Word keys are inserted after the characters, so where a code has both, the word label
        // replaces the character label.
        for (auto it = charToKeyCode().cbegin(); it != charToKeyCode().cend(); ++it)
            map.insert(it.value(), it.key().toUpper());
        for (const auto &[code, word] : kWordKeys)
            map.insert(code, QString::fromLatin1(word));
        return map;
    }();
    return table;
}

std::optional<qint64> KeyHelpers::keyCode(const QString &label)
{
    const QString text = label.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // A single character is looked up in lower case, so "K" and "k" give the same code.
    if (text.size() == 1) {
        const auto it = charToKeyCode().constFind(text.toLower());
        if (it == charToKeyCode().cend())
            return std::nullopt;
        return it.value();
    }
    for (const auto &[code, word] : kWordKeys) {
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return code;
    }
    // At most ten digits keep the number within qint64 before the range check. "Key(0)" is
    // allowed, but leading zeros are not, so each code has one spelling.
    static const QRegularExpression numbered(QStringLiteral("^Key\\((0|[1-9][0-9]{0,9})\\)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const auto match = numbered.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 code = match.captured(1).toLongLong();
    // A key with a label of its own is never written as "Key(N)".
    if (code > kLargestKeyCode || keyCodeToLabel().contains(code))
        return std::nullopt;
    return code;
}

QString KeyHelpers::labelForKeyCode(qint64 keyCode)
{
    const auto it = keyCodeToLabel().constFind(keyCode);
    if (it != keyCodeToLabel().cend())
        return it.value();
    return QStringLiteral("Key(%1)").arg(keyCode);
}

bool KeyHelpers::isFunctionKey(qint64 keyCode)
{
    static constexpr qint64 functionKeys[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
    return std::find(std::begin(functionKeys), std::end(functionKeys), keyCode) != std::end(functionKeys);
}

QString KeyHelpers::modifiersLabel(qint64 modifiers)
{
    QStringList names;
    for (const auto &[symbol, bit] : modifierBits()) {
        if (modifiers & bit)
            names.append(wire::word(symbol));
    }
    return names.join(u'+');
}

QString KeyHelpers::stepLabel(const KeyStep &step)
{
    const QString modifiers = modifiersLabel(step.modifiers);
    const QString key = labelForKeyCode(step.keyCode);
    // With no modifiers the label is the bare key, e.g. "J". With command and shift on key K it is
    // "⌘+⇧+K".
    return modifiers.isEmpty() ? key : modifiers + u'+' + key;
}

std::optional<KeyStep> KeyHelpers::parseStepLabel(const QString &label)
{
    qint64 mask = 0;
    // A label with no key, such as "⌘+", fails in keyCode on the empty text and yields none.
    const auto code = keyCode(keyPart(label, &mask));
    if (!code)
        return std::nullopt;
    return KeyStep{*code, mask};
}

QList<KeyStep> KeyHelpers::parseSequenceLabels(const QString &text)
{
    QList<KeyStep> steps;
    for (const QString &label : splitSequence(text)) {
        if (const auto step = parseStepLabel(label))
            steps.append(*step);
    }
    return steps;
}

QString KeyHelpers::sequenceText(const QList<KeyStep> &steps)
{
    QStringList labels;
    for (const KeyStep &step : steps)
        labels.append(stepLabel(step));
    // A step on the comma key writes "⌘+,", and the ", " separator then gives "⌘+,, J".
    // splitSequence reads this back as two steps.
    return labels.join(QStringLiteral(", "));
}

} // namespace vantrel
