// The design system's gallery: every component in every state, light and dark.
//
//   ui-gallery                      a window to look at (switch the palette with the check box)
//   ui-gallery --screenshots DIR    writes DIR/<component>-<state>-<light|dark>.png and
//                                   DIR/gallery-<light|dark>.png, then quits (offscreen or Xvfb)
//   --scale N                       renders at N device pixels per point (crisper pictures)
//   --only GROUP                    with --screenshots: components, history, main, result, account,
//                                   gallery or small-screens
// --screenshots also writes every window as it opens on each small screen (1024x768, and
// 1440x900 at twice the scale): DIR/<window>-1024x768-<theme>.png, DIR/<window>-scale2-<theme>.png.

#include "GalleryCatalog.h"
#include "GalleryWindow.h"
#include "AccountWindowShots.h"
#include "HistoryWindowShots.h"
#include "MainWindowShots.h"
#include "ResultWindowShots.h"
#include "SmallScreenShots.h"
#include "Stage.h"

#include "core/Console.h"
#include "core/Environment.h"
#include "execution/LoadingStateManager.h"
#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>

using namespace vantrel;

namespace {
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void settleAll(LoadingStateManager *loading)
{
    for (const QString &id : loading->activeRequests())
        loading->cancelLoading(id);
}

// Run once per small screen, in a process of its own on that screen.
int smallScreenScreenshots(const QString &dir, const QString &tag)
{
    int written = 0;
    for (const auto &[theme, palette] : {std::pair{QStringLiteral("light"), Palette::lightPalette()},
                                          std::pair{QStringLiteral("dark"), Palette::darkPalette()}}) {
        QApplication::setPalette(palette);
        const int shots = writeSmallScreenShots(dir, tag, theme);
        if (shots < 0)
            return 1;
        written += shots;
    }
    std::printf("ui-gallery: wrote %d pictures on the %s screen to %s\n", written, qPrintable(tag), qPrintable(dir));
    return 0;
}

int screenshots(const QString &dir, GalleryCatalog &catalog, LoadingStateManager *loading, const QString &only)
{
    const auto wanted = [&only](const QString &group) { return only.isEmpty() || only == group; };
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "ui-gallery: cannot create %s\n", qPrintable(dir));
        return 1;
    }
    int written = 0;
    for (const auto &[theme, palette] : {std::pair{QStringLiteral("light"), Palette::lightPalette()},
                                          std::pair{QStringLiteral("dark"), Palette::darkPalette()}}) {
        QApplication::setPalette(palette);
        for (const Exhibit &exhibit : wanted(QStringLiteral("components")) ? catalog.exhibits() : QList<Exhibit>{}) {
            QWidget *built = exhibit.build();
            Stage stage(built);
            stage.adjustSize();
            stage.show();
            spin(30);
            if (exhibit.settle)
                spin(exhibit.settle(built));
            spin(20);
            const QString file = QStringLiteral("%1/%2-%3-%4.png").arg(dir, exhibit.component, exhibit.state, theme);
            if (!stage.grab().save(file)) {
                std::fprintf(stderr, "ui-gallery: cannot write %s\n", qPrintable(file));
                return 1;
            }
            ++written;
            stage.hide();
            settleAll(loading);
        }
        const int windows = wanted(QStringLiteral("history")) ? writeHistoryWindowShots(dir, theme) : 0;
        if (windows < 0)
            return 1;
        written += windows;
        const int mainWindow = wanted(QStringLiteral("main")) ? writeMainWindowShots(dir, theme) : 0;
        if (mainWindow < 0)
            return 1;
        written += mainWindow;
        const int results = wanted(QStringLiteral("result")) ? writeResultWindowShots(dir, theme) : 0;
        if (results < 0)
            return 1;
        written += results;
        const int accountWindows = wanted(QStringLiteral("account")) ? writeAccountWindowShots(dir, theme) : 0;
        if (accountWindows < 0)
            return 1;
        written += accountWindows;
        if (!wanted(QStringLiteral("gallery")))
            continue;
        GalleryWindow window(&catalog);
        window.show();
        spin(700);
        const QString file = QStringLiteral("%1/gallery-%2.png").arg(dir, theme);
        window.page()->adjustSize();
        if (!window.page()->grab().save(file)) {
            std::fprintf(stderr, "ui-gallery: cannot write %s\n", qPrintable(file));
            return 1;
        }
        ++written;
        settleAll(loading);
    }
    std::printf("ui-gallery: wrote %d pictures to %s\n", written, qPrintable(dir));
    if (wanted(QStringLiteral("small-screens")))
        return runSmallScreenShots(dir, {});
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    // The scale must be known before the application starts.
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--scale") == 0)
            qputenv("QT_SCALE_FACTOR", argv[i + 1]);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ui-gallery"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows every design component in every state."));
    parser.addHelpOption();
    QCommandLineOption shots(QStringLiteral("screenshots"), QStringLiteral("Write PNGs to <dir> and quit."),
                             QStringLiteral("dir"));
    QCommandLineOption scale(QStringLiteral("scale"), QStringLiteral("Device pixels per point."), QStringLiteral("n"));
    QCommandLineOption dark(QStringLiteral("dark"), QStringLiteral("Start with the dark palette."));
    QCommandLineOption only(QStringLiteral("only"),
                            QStringLiteral("With --screenshots: only this group (components, history, main, result, account, gallery)."),
                            QStringLiteral("group"));
    QCommandLineOption smallScreen(QStringLiteral("small-screen"),
                                   QStringLiteral("With --screenshots: only the windows, on this small screen (set up by the gallery)."),
                                   QStringLiteral("tag"));
    parser.addOptions({shots, scale, dark, only, smallScreen});
    parser.process(app);

    // The loading manager's console lines are not the gallery's business.
    Console::setSink([](const QString &) {});
    // The gallery needs no service; the loading manager runs on the application's own timings.
    const Intervals timings;
    LoadingStateManager loading([] { return QDateTime::currentDateTimeUtc(); },
                                {timings.loadingShowDelay, timings.loadingMinimumDisplay});
    GalleryCatalog catalog(&loading);

    if (parser.isSet(shots)) {
        // Our own drawings everywhere, so pictures compare across machines.
        IconRegistry::setThemeIconsEnabled(false);
        if (parser.isSet(smallScreen))
            return smallScreenScreenshots(parser.value(shots), parser.value(smallScreen));
        return screenshots(parser.value(shots), catalog, &loading, parser.value(only));
    }
    QApplication::setPalette(parser.isSet(dark) ? Palette::darkPalette() : Palette::lightPalette());
    GalleryWindow window(&catalog);
    window.show();
    return app.exec();
}
