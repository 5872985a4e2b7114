#pragma once

#include "ui/design/PageScrollArea.h"

namespace vantrel {

// A scrolling area of text to read (a transcript, a record's details, a list of entries): it
// takes the keyboard focus so the arrows and Page keys scroll it, shows that focus with a
// ring, and is named for screen readers by what it holds, since it has no text of its own to
// be read out by. Controls inside it are kept in view as in any page.
class ReadingArea : public PageScrollArea
{
    Q_OBJECT
public:
    ReadingArea(const QString &accessibleName, QWidget *parent = nullptr);
};

} // namespace vantrel
