#pragma once

#include <QLatin1StringView>
#include <QString>

#include <cstddef>
#include <cstring>

namespace vantrel {

// The name of a symbol image ("magnifyingglass", "checkmark.circle.fill"), as the icon registry
// knows it. Code writes names as "magnifyingglass"_sym: a plain string does not convert, so every name the
// application uses is spelled in one findable form, and a test checks each one against the
// registry.
class Symbol
{
public:
    constexpr Symbol() = default;
    constexpr explicit Symbol(const char *name) : m_name(name) {}

    QString name() const { return m_name ? QString::fromLatin1(m_name) : QString(); }
    const char *data() const { return m_name; }
    bool isNull() const { return !m_name || !*m_name; }

    friend bool operator==(const Symbol &a, const Symbol &b)
    {
        if (a.isNull() || b.isNull())
            return a.isNull() == b.isNull();
        return std::strcmp(a.m_name, b.m_name) == 0;
    }

private:
    const char *m_name = nullptr;
};

constexpr Symbol operator""_sym(const char *name, std::size_t) { return Symbol(name); }

} // namespace vantrel
