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

bool FailureOnShow::endsAsReadStarts(ListReload reload, quint64 failuresAtPress) const
{
    // An addition still waiting stays until the read has retried it: no flicker for a reload the
    // user did not ask for.
    switch (m_source) {
    case Source::Read:
        return reload != ListReload::Quiet;
    case Source::Addition:
    case Source::DroppedChange:
        return answeredBy(reload, failuresAtPress);
    case Source::Edit:
    case Source::Deletion:
        break;
    }
    return false;
}

bool FailureOnShow::givesWayToFailedRead(ListReload reload, quint64 failuresAtPress) const
{
    // A failed read settles nothing of an addition still waiting, nor of a refused change.
    switch (m_source) {
    case Source::Read:
        return true;
    case Source::Addition:
    case Source::DroppedChange:
        return answeredBy(reload, failuresAtPress);
    case Source::Edit:
    case Source::Deletion:
        break;
    }
    return false;
}

bool FailureOnShow::givesWayToList(ListReload reload, quint64 failuresAtPress, bool additionsRetried) const
{
    switch (m_source) {
    case Source::Read:
        return true;
    case Source::Addition: // the read has retried it, whenever it came
        return additionsRetried;
    case Source::DroppedChange:
        return answeredBy(reload, failuresAtPress);
    case Source::Edit:
    case Source::Deletion:
        break;
    }
    return false;
}

bool FailureOnShow::toldBy(ListReload reload)
{
    return reload == ListReload::Asked || reload == ListReload::AfterChange;
}

} // namespace vantrel
