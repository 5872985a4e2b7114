#pragma once

namespace vantrel {

// Corner radii in device-independent pixels.
struct Radii {
    static constexpr int surface = 14;
    static constexpr int pill = 10;
    static constexpr int chip = 8;
    static constexpr int icon = 8;
};

} // namespace vantrel
