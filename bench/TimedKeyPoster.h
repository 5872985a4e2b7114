/*
 * Notes on the caller's clock when each copy keystroke is posted, then hands the keystroke to the
 * real X11 poster.
 */
#pragma once

#include "core/platform/KeyPoster.h"
#include "platform/x11/X11KeyPoster.h"

#include <QElapsedTimer>

namespace bench {

// The real copy keystroke, noting when it went out.
class TimedKeyPoster : public vantrel::platform::KeyPoster
{
public:
    explicit TimedKeyPoster(const QElapsedTimer &clock)
        : m_clock(clock)
    {
    }
    Outcome postCopyKeystroke(CopyKey key, std::optional<quint64> onlyInto) override
    {
        postedAtNs = m_clock.nsecsElapsed();
        return m_real.postCopyKeystroke(key, onlyInto);
    }
    // Stays -1 until a keystroke is posted; the benchmarks reset it before each run.
    qint64 postedAtNs = -1;

private:
    const QElapsedTimer &m_clock;
    vantrel::platform::X11KeyPoster m_real;
};

} // namespace bench
