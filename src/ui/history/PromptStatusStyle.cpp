/*
 * Maps a run's status to a status-pill kind, and takes its colour from that same kind, so pills
 * and coloured text agree.
 */
#include "ui/history/PromptStatusStyle.h"

namespace vantrel {

StatusPill::Kind PromptStatusStyle::pillKind(PromptStatus status)
{
    switch (status) {
    case PromptStatus::Success: return StatusPill::Kind::Active;
    case PromptStatus::Error: return StatusPill::Kind::Danger;
    case PromptStatus::Canceled: return StatusPill::Kind::Warn;
    }
    // Reached only for a status outside the three handled cases, which then gets the inactive
    // look.
    return StatusPill::Kind::Inactive;
}

QColor PromptStatusStyle::color(PromptStatus status, const QPalette &palette)
{
    return StatusPill::textColor(pillKind(status), palette);
}

} // namespace vantrel
