#pragma once

#include <QPointer>
#include <QString>

namespace vantrel {

namespace platform {
class Pasteboard;
}

// Puts text on the pasteboard and says whether it took: the pasteboard is read back, so a
// refused or lost write is reported instead of a "Copied" that did not happen.
class ClipboardWriter
{
public:
    explicit ClipboardWriter(platform::Pasteboard *pasteboard);

    bool writeText(const QString &text);

private:
    QPointer<platform::Pasteboard> m_pasteboard;
};

} // namespace vantrel
