#pragma once

#include "platform/KeyPoster.h"

namespace vantrel::platform {

// Copy keystrokes through XTest on Qt's connection.
class X11KeyPoster : public KeyPoster
{
    Q_OBJECT
public:
    using KeyPoster::KeyPoster;

    bool postCopyKeystroke(CopyKey key = CopyKey::ControlInsert) override;
};

} // namespace vantrel::platform
