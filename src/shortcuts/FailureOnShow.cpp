#include "shortcuts/FailureOnShow.h"

namespace vantrel {

FailureOnShow FailureOnShow::ofEdit(const QString &text, const Shortcut &saved)
{
    FailureOnShow failure(Source::Edit, text);
    failure.m_resend = Change{Change::Kind::Edit, saved};
    return failure;
}

FailureOnShow FailureOnShow::ofDeletion(const QString &text, const Shortcut &deleted)
{
    FailureOnShow failure(Source::Deletion, text);
    failure.m_resend = Change{Change::Kind::Deletion, deleted};
    return failure;
}

FailureOnShow FailureOnShow::numbered(quint64 number) const
{
    FailureOnShow copy = *this;
    copy.m_number = number;
    return copy;
}

std::optional<QString> FailureOnShow::shortcutId() const
{
    if (!m_resend)
        return std::nullopt;
    return m_resend->shortcut.id;
}

bool FailureOnShow::answeredBy(ListReload reload, quint64 failuresAtPress) const
{
    // A failure that came on show after the press (while the read waited for the operations under
    // way, or the change that this read follows failing at once) is not what the user answered.
    return (reload == ListReload::Asked || reload == ListReload::AfterChange) && m_number <= failuresAtPress;
}

bool FailureOnShow::endedByPress(ListReload reload, quint64 failuresAtPress) const
{
    // A refused edit or deletion waits until it is sent or changed again, whatever reads the list;
    // an addition still waiting and a dropped change's notice end with the press that answered them.
    switch (m_source) {
    case Source::Addition:
    case Source::DroppedChange:
        return answeredBy(reload, failuresAtPress);
    case Source::Read:
    case Source::Edit:
    case Source::Deletion:
        break;
    }
    return false;
}

bool FailureOnShow::endsAsReadStarts(ListReload reload, quint64 failuresAtPress) const
{
    // An addition still waiting stays until the read has retried it: no flicker for a reload the
    // user did not ask for.
    if (m_source == Source::Read)
        return reload != ListReload::Quiet;
    return endedByPress(reload, failuresAtPress);
}

bool FailureOnShow::givesWayToFailedRead(ListReload reload, quint64 failuresAtPress) const
{
    // A failed read settles nothing of an addition still waiting, nor of a refused change.
    return m_source == Source::Read || endedByPress(reload, failuresAtPress);
}

bool FailureOnShow::givesWayToList(ListReload reload, quint64 failuresAtPress, bool additionsRetried) const
{
    if (m_source == Source::Read)
        return true;
    if (m_source == Source::Addition) // the read has retried it, whenever it came
        return additionsRetried;
    return endedByPress(reload, failuresAtPress);
}

bool FailureOnShow::toldBy(ListReload reload)
{
    return reload == ListReload::Asked || reload == ListReload::AfterChange;
}

} // namespace vantrel
