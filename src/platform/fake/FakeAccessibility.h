/*
 * A fake accessibility permission whose answer tests set with setTrusted. It counts every check,
 * every check that asked for a prompt and every request to open settings, so tests can assert how
 * the code under test asked.
 */
#pragma once

#include "core/platform/Accessibility.h"

namespace vantrel::platform {

// A permission that tests grant and take away.
class FakeAccessibility : public Accessibility
{
    Q_OBJECT
public:
    using Accessibility::Accessibility;

    bool isTrusted(bool prompt) override
    {
        if (prompt)
            ++m_prompts;
        ++m_checks;
        return m_trusted;
    }
    void openSettings() override { ++m_settingsOpened; }

    void setTrusted(bool trusted) { m_trusted = trusted; }
    int prompts() const { return m_prompts; }
    int checks() const { return m_checks; }
    int settingsOpened() const { return m_settingsOpened; }

private:
    bool m_trusted = false;
    int m_prompts = 0;
    int m_checks = 0;
    int m_settingsOpened = 0;
};

} // namespace vantrel::platform
