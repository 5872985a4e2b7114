#pragma once

#include "platform/KeyPoster.h"

#include <functional>

namespace vantrel::platform {

// Counts copy keystrokes; a test plays the front application through onCopy.
class FakeKeyPoster : public KeyPoster
{
    Q_OBJECT
public:
    using KeyPoster::KeyPoster;

    bool postCopyKeystroke() override
    {
        ++m_count;
        if (!m_available)
            return false;
        if (onCopy)
            onCopy();
        return true;
    }

    std::function<void()> onCopy;
    void setAvailable(bool available) { m_available = available; }
    int count() const { return m_count; }

private:
    bool m_available = true;
    int m_count = 0;
};

} // namespace vantrel::platform
