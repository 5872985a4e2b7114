#pragma once

namespace vantrel {

// What screen readers see of the design's buttons (DesignButton and every button built on it).
// Qt reads them as plain QAbstractButtons, whose "Toggle" flips the checked state without a
// click: a choice whose owner decides what is chosen (an output option, a settings tab) would
// then report a choice the window does not hold. Here every action that operates the button
// clicks it, as Space does, and the owner's answer is what is reported. The name is read as the
// button is drawn: a name given to it, else its text as it stands (an ampersand is drawn, not
// taken for a mnemonic), else its tooltip.
class DesignButtonAccessible
{
public:
    DesignButtonAccessible() = delete;
    // Idempotent.
    static void installFactory();
};

} // namespace vantrel
