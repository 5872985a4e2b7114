#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace vantrel {

// Which parts of a form a refused press of its submit has named, and so what is written beside
// each part (and read as its description). What was entered that breaks a rule (`fault`) is
// written at once; a part that is only not complete yet is named once a press was refused for
// it, and loses the mark when it is complete, to be named again only by another refused press.
// `Part` is an enum counting from 0 up to `Count`; a blocker has the `text` and `fault` the
// form's rules give.
template<typename Part, std::size_t Count>
class RefusalMarks
{
public:
    // Marks the part a refused press names; false when it was marked already.
    bool mark(Part part)
    {
        bool &marked = m_marked[slot(part)];
        if (marked)
            return false;
        marked = true;
        return true;
    }

    // What to write beside `part`, given what keeps it from being sent (none when complete).
    template<typename Blocker>
    QString note(Part part, const std::optional<Blocker> &blocker) const
    {
        return blocker && (blocker->fault || m_marked[slot(part)]) ? blocker->text : QString();
    }

    // Drops the marks of the parts that are complete now.
    template<typename IsComplete>
    void forgetMended(IsComplete isComplete)
    {
        for (std::size_t i = 0; i < Count; ++i)
            if (m_marked[i] && isComplete(static_cast<Part>(i)))
                m_marked[i] = false;
    }

private:
    static std::size_t slot(Part part) { return static_cast<std::size_t>(part); }

    std::array<bool, Count> m_marked{};
};

} // namespace vantrel
