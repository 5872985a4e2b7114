#pragma once

#include <QObject>

namespace vantrel::platform {

// Synthetic key input for the application in front.
class KeyPoster : public QObject
{
    Q_OBJECT
public:
    enum class CopyKey {
        ControlInsert,  // the copy key of GUI toolkits, harmless where it is not one
        ControlShiftC,  // the copy key of terminals that have one; never for anything else
    };

    using QObject::QObject;

    // Posts a copy keystroke so the front application copies its selection. The modifiers
    // the user holds do not mix in, and afterwards count as held again until the user lets go
    // of them, so a key pressed next still carries them. False when synthetic input is closed.
    virtual bool postCopyKeystroke(CopyKey key = CopyKey::ControlInsert) = 0;
};

} // namespace vantrel::platform
