#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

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
// (a row may be a type derived from WireWord<E> that carries more words of the same case).
// Every direction (a case's word, a word's case, all cases, all words) reads that table, so the
// cases and their words are written down once.
template<typename E>
concept WireEnum = std::is_enum_v<E> && requires(E e) { wireWords(e); };

namespace wire {

namespace detail {

// Whether V is one of its enum's named cases. g++ spells a value without a name as a cast,
// "[with auto V = (vantrel::OutputAction)2]", a named one by its name.
template<auto V>
constexpr bool isNamedCase()
{
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr std::size_t at = signature.find("V = ");
    static_assert(at != std::string_view::npos, "the compiler spells template arguments in an unknown way");
    return signature[at + 4] != '(';
}

// How far the cases are looked for: every table's enum has far fewer, numbered from 0.
inline constexpr std::size_t probedValues = 64;

template<typename E, std::size_t... I>
constexpr std::array<bool, sizeof...(I)> namedCases(std::index_sequence<I...>)
{
    return {isNamedCase<static_cast<E>(I)>()...};
}

constexpr bool sameWord(const char *a, const char *b)
{
    return std::string_view(a) == std::string_view(b);
}

} // namespace detail

// Whether the enum's table names every case of the enum exactly once, holds nothing else, and
// gives no two cases the same word (or an empty one). Without this an added case would have no
// word ("" going out) and a doubled word would read back as the first of its cases.
template<WireEnum E>
constexpr bool isWholeTable()
{
    static_assert(!std::is_convertible_v<E, int>, "a wire table is kept for scoped enums only");
    constexpr auto table = wireWords(E{});
    constexpr auto named = detail::namedCases<E>(std::make_index_sequence<detail::probedValues>{});
    std::size_t cases = 0;
    for (bool isCase : named)
        cases += isCase ? 1 : 0;
    if (table.size() != cases)
        return false;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto value = static_cast<std::size_t>(table[i].value);
        if (value >= named.size() || !named[value])
            return false;
        if (table[i].word == nullptr || *table[i].word == '\0')
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (table[j].value == table[i].value || detail::sameWord(table[j].word, table[i].word))
                return false;
        }
    }
    return true;
}

// The enum's table, checked once for every enum that has one, wherever it is first read.
template<WireEnum E>
constexpr auto table()
{
    static_assert(isWholeTable<E>(),
                  "the wire table must name every case of its enum once, each by a word of its own");
    return wireWords(E{});
}

// In the table's order.
template<WireEnum E>
QList<E> cases()
{
    QList<E> out;
    for (const WireWord<E> &entry : table<E>())
        out.append(entry.value);
    return out;
}

template<WireEnum E>
QString word(E value)
{
    for (const WireWord<E> &entry : table<E>())
        if (entry.value == value)
            return QString::fromUtf8(entry.word);
    return {};
}

template<WireEnum E>
QStringList words()
{
    QStringList out;
    for (const WireWord<E> &entry : table<E>())
        out.append(QString::fromUtf8(entry.word));
    return out;
}

// Exact match, case included: a word of another spelling is no case.
template<WireEnum E>
std::optional<E> parse(const QString &raw)
{
    for (const WireWord<E> &entry : table<E>())
        if (raw == QString::fromUtf8(entry.word))
            return entry.value;
    return std::nullopt;
}

} // namespace wire

} // namespace vantrel
