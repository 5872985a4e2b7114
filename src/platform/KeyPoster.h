#pragma once

#include <QObject>

namespace vantrel::platform {

// Synthetic key input for the application in front.
class KeyPoster : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Posts the desktop's copy keystroke so the front application copies its selection.
    // False when synthetic input is closed.
    virtual bool postCopyKeystroke() = 0;
};

} // namespace vantrel::platform
