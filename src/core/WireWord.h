#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>

namespace vantrel {

// One case of an enum and the word that stands for it where the value leaves the program: a
// backend field, a stored setting, a log line.
template<typename E>
struct WireWord {
    E value;
    const char *word; // UTF-8
};

// An enum whose cases travel as fixed words declares its one table beside it, found by
// argument-dependent lookup:
//     constexpr std::array<WireWord<E>, N> wireWords(E);
// Every direction (a case's word, a word's case, all cases, all words) reads that table, so the
// cases and their words are written down once.
template<typename E>
concept WireEnum = std::is_enum_v<E> && requires(E e) { wireWords(e); };

namespace wire {

// In the table's order.
template<WireEnum E>
QList<E> cases()
{
    QList<E> out;
    for (const WireWord<E> &entry : wireWords(E{}))
        out.append(entry.value);
    return out;
}

template<WireEnum E>
QString word(E value)
{
    for (const WireWord<E> &entry : wireWords(E{}))
        if (entry.value == value)
            return QString::fromUtf8(entry.word);
    return {};
}

template<WireEnum E>
QStringList words()
{
    QStringList out;
    for (const WireWord<E> &entry : wireWords(E{}))
        out.append(QString::fromUtf8(entry.word));
    return out;
}

// Exact match, case included: a word of another spelling is no case.
template<WireEnum E>
std::optional<E> parse(const QString &raw)
{
    for (const WireWord<E> &entry : wireWords(E{}))
        if (raw == QString::fromUtf8(entry.word))
            return entry.value;
    return std::nullopt;
}

} // namespace wire

} // namespace vantrel
