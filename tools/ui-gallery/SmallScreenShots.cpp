/*
 * Takes the small-screen pictures in two steps. runSmallScreenShots starts this program again for
 * each screen, with the environment WindowTour gives it and an argument naming the screen. In that
 * child, writeSmallScreenShots opens each tour window and paints it onto a picture the size of the
 * whole screen.
 */
#include "SmallScreenShots.h"

#include "WindowTour.h"

#include "ui/design/Palette.h"

#include <QApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <cstdio>

using namespace vantrel;
using namespace vantrel::testing;

int writeSmallScreenShots(const QString &dir, const QString &tag, const QString &theme)
{
    int written = 0;
    WindowTour tour;
    for (const QString &name : WindowTour::windows()) {
        QWidget *window = tour.open(name);
        if (!window) {
            std::fprintf(stderr, "ui-gallery: the %s window did not open\n", qPrintable(name));
            return -1;
        }
        QScreen *screen = window->screen();
        const qreal dpr = screen->devicePixelRatio();
        // Sized in device pixels: a 1440x900 screen at ratio 2 gives a 2880x1800 image, and
        // painting then works in points once the ratio is set.
        QImage picture((QSizeF(screen->geometry().size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(dpr);
        // This colour shows wherever no window covers the screen.
        picture.fill(QColor(0x3a, 0x3f, 0x4b));
        {
            QPainter p(&picture);
            // A sheet lies over the main window, as on the desktop.
            if (window->parentWidget())
                p.drawPixmap(window->parentWidget()->window()->geometry().topLeft(), window->parentWidget()->window()->grab());
            p.drawPixmap(window->geometry().topLeft(), window->grab());
        }
        const QString file = QStringLiteral("%1/%2-%3-%4.png").arg(dir, name, tag, theme);
        if (!picture.save(file)) {
            std::fprintf(stderr, "ui-gallery: cannot write %s\n", qPrintable(file));
            return -1;
        }
        ++written;
    }
    return written;
}

int runSmallScreenShots(const QString &dir, const QStringList &arguments)
{
    // One temporary directory holds every child's configuration and is removed when this function
    // returns.
    QTemporaryDir configs;
    for (const WindowTour::Screen &screen : WindowTour::smallScreens()) {
        QProcess child;
        child.setProcessEnvironment(WindowTour::environmentFor(screen, configs.path()));
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    arguments + QStringList{QStringLiteral("--screenshots"), dir, QStringLiteral("--small-screen"), screen.tag});
        // Waits up to 280 seconds. A timeout, crash or non-zero exit skips the remaining screens
        // and returns 1.
        if (!child.waitForFinished(280000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            std::fprintf(stderr, "ui-gallery: the pictures on the %s screen failed\n", qPrintable(screen.tag));
            return 1;
        }
    }
    return 0;
}
