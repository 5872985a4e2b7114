#pragma once

#include "platform/KeyPoster.h"

#include <QList>

#include <functional>

namespace vantrel::platform {

// Records copy keystrokes; a test plays the front application through onCopy.
class FakeKeyPoster : public KeyPoster
{
    Q_OBJECT
public:
    using KeyPoster::KeyPoster;

    bool postCopyKeystroke(CopyKey key = CopyKey::ControlInsert) override
    {
        ++m_count;
        if (!m_available)
            return false;
        m_keys.append(key);
        if (onCopy)
            onCopy();
        return true;
    }

    std::function<void()> onCopy;
    void setAvailable(bool available) { m_available = available; }
    int count() const { return m_count; }
    // The keystrokes posted, in order.
    QList<CopyKey> keys() const { return m_keys; }

private:
    bool m_available = true;
    int m_count = 0;
    QList<CopyKey> m_keys;
};

} // namespace vantrel::platform
