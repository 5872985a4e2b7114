#pragma once

#include <QString>

// Every window as it opens on one small screen (the screen this process runs on), written as
// DIR/<window>-<tag>-<theme>.png: the whole screen, with the window where it opened, so a
// window larger than the screen shows cut as a user would see it. Returns the number of
// pictures, or -1.
int writeSmallScreenShots(const QString &dir, const QString &tag, const QString &theme);

// Runs this program again once per small screen, writing those pictures to DIR; 0 on success.
int runSmallScreenShots(const QString &dir, const QStringList &arguments);
