#pragma once

#include "platform/KeyPoster.h"

namespace vantrel::platform {

// The copy keystroke through XTest on Qt's connection. Ctrl+Insert: the copy key that GTK,
// Qt, browsers and office suites honour and that a terminal does not turn into an interrupt.
class X11KeyPoster : public KeyPoster
{
    Q_OBJECT
public:
    using KeyPoster::KeyPoster;

    bool postCopyKeystroke() override;
};

} // namespace vantrel::platform
