#pragma once

#include <QtGlobal>

#include <array>
#include <utility>

namespace vantrel::platform {

// The stored key vocabulary every desktop layer translates from: the virtual key codes of an ANSI
// keyboard and the modifier mask bits, as the backend and the other clients store them. Labels
// are not a desktop matter; they live with the shortcut records.
namespace VirtualKeys {

inline constexpr qint64 commandMask = 256;
inline constexpr qint64 shiftMask = 512;
inline constexpr qint64 optionMask = 2048;
inline constexpr qint64 controlMask = 4096;
inline constexpr qint64 modifierMask = commandMask | shiftMask | optionMask | controlMask;

// The 46 one-character keys (lower case) and their codes.
inline constexpr std::array<std::pair<char, qint64>, 46> characterKeys{{
    {'a', 0},  {'b', 11}, {'c', 8},  {'d', 2},  {'e', 14}, {'f', 3},  {'g', 5},  {'h', 4},
    {'i', 34}, {'j', 38}, {'k', 40}, {'l', 37}, {'m', 46}, {'n', 45}, {'o', 31}, {'p', 35},
    {'q', 12}, {'r', 15}, {'s', 1},  {'t', 17}, {'u', 32}, {'v', 9},  {'w', 13}, {'x', 7},
    {'y', 16}, {'z', 6},  {'0', 29}, {'1', 18}, {'2', 19}, {'3', 20}, {'4', 21}, {'5', 23},
    {'6', 22}, {'7', 26}, {'8', 28}, {'9', 25}, {'-', 27}, {'=', 24}, {'[', 33}, {']', 30},
    {'\\', 42}, {';', 41}, {'\'', 39}, {',', 43}, {'.', 47}, {'/', 44},
}};

} // namespace VirtualKeys

} // namespace vantrel::platform
