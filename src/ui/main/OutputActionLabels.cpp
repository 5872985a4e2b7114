/*
 * Maps each output action to its translated texts: a short pill label, an option-card title and a
 * description. A value outside the two handled cases falls past the switch and yields an empty
 * string.
 */
#include "ui/main/OutputActionLabels.h"

namespace vantrel {

QString OutputActionLabels::pill(OutputAction action)
{
    switch (action) {
    case OutputAction::Popup: return tr("Popup");
    case OutputAction::Clipboard: return tr("Clipboard");
    }
    return {};
}

QString OutputActionLabels::title(OutputAction action)
{
    switch (action) {
    case OutputAction::Popup: return tr("Show in Popup Window");
    case OutputAction::Clipboard: return tr("Copy to Clipboard");
    }
    return {};
}

QString OutputActionLabels::description(OutputAction action)
{
    switch (action) {
    case OutputAction::Popup: return tr("Display results in a popup window");
    case OutputAction::Clipboard: return tr("Copy results directly to clipboard");
    }
    return {};
}

} // namespace vantrel
