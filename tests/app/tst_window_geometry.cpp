/*
 * Data-driven checks of the pure window-geometry rules: each rule gets a visible screen frame, or
 * none, and its result is compared with a frame worked out by hand. The expectations imply a
 * 16-point inset from the visible frame's edges. They also imply a 1100x720 minimum and a
 * 1600x1000 maximum, both of which yield to a smaller screen. A frame that overlaps the screen by
 * less than 50 points counts as mostly off screen.
 */
#include "app/WindowGeometry.h"

#include <QTest>

using namespace vantrel;
namespace G = vantrel::WindowGeometry;

using Visible = std::optional<QRectF>;
// Registered so that the data columns can carry an optional visible frame; an empty one stands for
// no screen.
Q_DECLARE_METATYPE(Visible)

class WindowGeometryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void optimalFrame_data();
    void optimalFrame();
    void zoomedFrame_data();
    void zoomedFrame();
    void clampFrame_data();
    void clampFrame();
    void everyFrameFitsASmallScreen();
    void mostlyOffScreen_data();
    void mostlyOffScreen();
    void screenIdentifier();
};

void WindowGeometryTest::optimalFrame_data()
{
    QTest::addColumn<Visible>("visible");
    QTest::addColumn<QRectF>("expected");
    // 1152 is 80% of 1440 and 720 is the minimum height; centred, x = (1440 − 1152) / 2 = 144 and
    // y = (875 − 720) / 2 = 77.5.
    QTest::newRow("1440x875") << Visible(QRectF(0, 0, 1440, 875)) << QRectF(144, 77.5, 1152, 720);
    // 80% of 2560 would pass the 1600 maximum width, so 1600x1000 is centred: (2560 − 1600) / 2 =
    // 480 and (1415 − 1000) / 2 = 207.5.
    QTest::newRow("2560x1415") << Visible(QRectF(0, 0, 2560, 1415)) << QRectF(480, 207.5, 1600, 1000);
    QTest::newRow("no screen") << Visible() << QRectF(100, 100, 1100, 720);
    // A negative origin is kept: the frame is centred from the screen's own left edge at −1920.
    QTest::newRow("second screen left of the first") << Visible(QRectF(-1920, 0, 1920, 1050)) << QRectF(-1920 + 192, 131.25, 1536, 787.5);
    // A 1366x768 laptop under a 27-point top bar and a 48-point dock: 720 would not fit.
    QTest::newRow("laptop under panels") << Visible(QRectF(0, 27, 1366, 693)) << QRectF(133, 43, 1100, 661);
    // Narrower than the preferred minimum: the window takes what the screen has, inside the inset.
    QTest::newRow("narrow screen") << Visible(QRectF(0, 0, 1024, 700)) << QRectF(16, 16, 992, 668);
}

void WindowGeometryTest::optimalFrame()
{
    QFETCH(Visible, visible);
    QFETCH(QRectF, expected);
    QCOMPARE(G::optimalFrame(visible), expected);
}

void WindowGeometryTest::zoomedFrame_data()
{
    QTest::addColumn<QRectF>("visible");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("1440x875") << QRectF(0, 0, 1440, 875) << QRectF(16, 16, 1408, 843);
    QTest::newRow("offset origin") << QRectF(100, 30, 1000, 700) << QRectF(116, 46, 968, 668);
}

void WindowGeometryTest::zoomedFrame()
{
    QFETCH(QRectF, visible);
    QFETCH(QRectF, expected);
    QCOMPARE(G::zoomedFrame(visible), expected);
}

void WindowGeometryTest::clampFrame_data()
{
    QTest::addColumn<QRectF>("frame");
    QTest::addColumn<Visible>("visible");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("fits: unchanged") << QRectF(200, 59, 1200, 800) << Visible(QRectF(0, 0, 1440, 875)) << QRectF(200, 59, 1200, 800);
    // The bottom edge may reach 875 − 16 = 859, so y moves from 100 to 859 − 800 = 59 while x and
    // the size stay.
    QTest::newRow("too low: moved up inside the inset") << QRectF(200, 100, 1200, 800) << Visible(QRectF(0, 0, 1440, 875))
                                                        << QRectF(200, 59, 1200, 800);
    // Both sides grow to the 1100x720 minimum, and the top-left corner stays where it was.
    QTest::newRow("too small: grown to the minimum") << QRectF(300, 50, 400, 300) << Visible(QRectF(0, 0, 1440, 875))
                                                     << QRectF(300, 50, 1100, 720);
    // The maximum wins: a saved frame ends 32 points narrower than the visible frame.
    QTest::newRow("narrow screen") << QRectF(0, 0, 1400, 900) << Visible(QRectF(0, 0, 1024, 700)) << QRectF(16, 16, 992, 668);
    // x moves from −500 to the 16-point inset and the height grows to 720; 200 + 720 passes 859,
    // so y becomes 859 − 720 = 139.
    QTest::newRow("left of the screen") << QRectF(-500, 200, 1200, 700) << Visible(QRectF(0, 0, 1440, 875))
                                        << QRectF(16, 139, 1200, 720);
    // Without a visible frame there is nothing to clamp against, so even a 10x10 frame is returned
    // as given.
    QTest::newRow("no screen: unchanged") << QRectF(-500, 200, 10, 10) << Visible() << QRectF(-500, 200, 10, 10);
}

void WindowGeometryTest::clampFrame()
{
    QFETCH(QRectF, frame);
    QFETCH(Visible, visible);
    QFETCH(QRectF, expected);
    QCOMPARE(G::clampFrame(frame, visible), expected);
}

void WindowGeometryTest::everyFrameFitsASmallScreen()
{
    // The minimum never exceeds what the screen shows, so no rule can push the window past it.
    const QRectF visible(0, 27, 1366, 693);
    // The area the rules may use: the visible frame shrunk by the inset on every side.
    const QRectF inner = visible.adjusted(G::safeInset, G::safeInset, -G::safeInset, -G::safeInset);
    QVERIFY(inner.contains(G::optimalFrame(visible)));
    QVERIFY(inner.contains(G::zoomedFrame(visible)));
    QVERIFY(inner.contains(G::clampFrame(QRectF(0, 0, 1100, 720), visible)));
    const QSizeF minimum = G::minimumSize(visible);
    QVERIFY(minimum.width() <= inner.width() && minimum.height() <= inner.height());
    // Without a screen, the size limits fall back to fixed values.
    QCOMPARE(G::minimumSize(std::nullopt), QSizeF(1100, 720));
    QCOMPARE(G::maximumSize(std::nullopt), QSizeF(1600, 1000));
    // On a screen smaller than the fixed maximum, the maximum is exactly the inset area.
    QCOMPARE(G::maximumSize(visible), inner.size());
}

void WindowGeometryTest::mostlyOffScreen_data()
{
    const QRectF visible(0, 0, 1440, 875);
    QTest::addColumn<QRectF>("frame");
    QTest::addColumn<bool>("off");
    // Here 49 points of the 1100-wide frame overlap the screen, and 50 points is the least overlap
    // that keeps a frame on screen.
    QTest::newRow("right edge 49 inside the left edge") << QRectF(49 - 1100, 100, 1100, 720) << true;
    QTest::newRow("right edge 50 inside the left edge") << QRectF(50 - 1100, 100, 1100, 720) << false;
    QTest::newRow("left edge 49 before the right edge") << QRectF(1440 - 49, 100, 1100, 720) << true;
    QTest::newRow("left edge 50 before the right edge") << QRectF(1440 - 50, 100, 1100, 720) << false;
    // The same 50-point rule holds for the top and bottom edges.
    QTest::newRow("bottom edge 49 below the top") << QRectF(100, 49 - 720, 1100, 720) << true;
    QTest::newRow("top edge 49 above the bottom") << QRectF(100, 875 - 49, 1100, 720) << true;
    QTest::newRow("top edge 50 above the bottom") << QRectF(100, 875 - 50, 1100, 720) << false;
    QTest::newRow("centred") << QRectF(144, 77.5, 1152, 720) << false;
}

void WindowGeometryTest::mostlyOffScreen()
{
    QFETCH(QRectF, frame);
    QFETCH(bool, off);
    QCOMPARE(G::isMostlyOffScreen(frame, QRectF(0, 0, 1440, 875)), off);
}

void WindowGeometryTest::screenIdentifier()
{
    // Origin, size and scale each print with at least one decimal, joined by commas, so fractional
    // values such as 0.5 and 1.25 stay distinct.
    QCOMPARE(G::screenIdentifier(QRectF(0, 0, 1512, 982), 2), QStringLiteral("0.0,0.0,1512.0,982.0,2.0"));
    QCOMPARE(G::screenIdentifier(QRectF(-1440, 0.5, 1440, 900), 1.25), QStringLiteral("-1440.0,0.5,1440.0,900.0,1.25"));
}

QTEST_GUILESS_MAIN(WindowGeometryTest)
#include "tst_window_geometry.moc"
