#pragma once

namespace vantrel {

// Spacing steps in device-independent pixels.
struct Spacing {
    static constexpr int grid = 8;
    static constexpr int section = 24;
    static constexpr int cardPad = 16;
    static constexpr int fieldPadH = 14;
    static constexpr int fieldHeight = 44;
    // What a layout uses where no responsive spacing was set.
    static constexpr int responsiveDefault = 16;
};

} // namespace vantrel
