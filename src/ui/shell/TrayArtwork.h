#pragma once

#include <QIcon>
#include <QString>

namespace vantrel {

// The tray item's pictures: the application's icon at rest, the drawn keyboard symbol when
// that icon cannot be loaded, and the four frames of the processing animation (a filled
// bolt, an outlined bolt, a struck-through bolt, the outlined bolt again).
class TrayArtwork
{
public:
    static inline const QString iconResource = QStringLiteral(":/vantrel/icon-transparent.svg");
    static constexpr int frameCount = 4;

    // The icon at the given resource; the keyboard symbol when it is missing or unreadable,
    // so the tray item is never invisible.
    static QIcon statusIcon(const QString &resource = iconResource);
    static QIcon keyboardSymbol();
    static QIcon processingFrame(int frame);
};

} // namespace vantrel
