#pragma once

#include "core/platform/KeyPoster.h"

#include <QList>

#include <functional>

namespace vantrel::platform {

// Records copy keystrokes; a test plays the front application through onCopy.
class FakeKeyPoster : public KeyPoster
{
    Q_OBJECT
public:
    using KeyPoster::KeyPoster;

    Outcome postCopyKeystroke(CopyKey key = CopyKey::ControlInsert, std::optional<quint64> onlyInto = {}) override
    {
        ++m_count;
        if (!m_available)
            return Outcome::Unavailable;
        if (onlyInto && focusedWindow && focusedWindow() != *onlyInto)
            return Outcome::FocusMoved;
        m_keys.append(key);
        if (onCopy)
            onCopy();
        return Outcome::Posted;
    }

    std::function<void()> onCopy;
    // Where the focus is when a keystroke goes out (a FakeWindowFocus's); unset: everywhere.
    std::function<quint64()> focusedWindow;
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
