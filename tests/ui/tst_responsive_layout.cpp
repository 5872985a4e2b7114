/*
 * Tests Qt widget helpers that react to the size of their own top-level window. The tracker from
 * responsiveLayout is expected to report compact when the window frame is narrower than 1000 or
 * lower than 700, and to emit compactChanged on each change. The padding, spacing and font
 * modifiers pick one of two values by that flag, and ListInPage decides whether a list scrolls
 * itself or lies whole in a scrolling page. Window sizes reach the widgets through the event loop,
 * so the tests wait with QTRY macros after each resize.
 */
#include "ui/design/ListInPage.h"
#include "ui/design/ResponsiveLayout.h"

#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QTest>

using namespace vantrel;

namespace {
// Sizes a window so that its frame (decorations included) has the given size.
void resizeFrame(QWidget &window, const QSize &frame)
{
    // frameGeometry().size() - size() is the thickness of the decorations, so subtracting it gives
    // the client size; with 2 x 30 of decorations, a frame of 999 x 800 means resize(997, 770).
    window.resize(frame - (window.frameGeometry().size() - window.size()));
}
}

class ResponsiveLayoutTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void compactRule_data();
    void compactRule();
    void flagFollowsOnlyItsOwnWindow();
    void movingToAnotherWindowFollowsThatOne();
    void modifiersApplyTheirTwoValues();
    void listScrollsWithItsPageOnlyWhenThePageMustScroll();
};

// The rows pin the boundary: 1000 x 700 is the smallest size that is not compact, and one pixel
// less in either dimension is compact.
void ResponsiveLayoutTest::compactRule_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<bool>("compact");
    QTest::newRow("1000 x 700") << QSize(1000, 700) << false;
    QTest::newRow("999 x 700") << QSize(999, 700) << true;
    QTest::newRow("1000 x 699") << QSize(1000, 699) << true;
    QTest::newRow("1400 x 900") << QSize(1400, 900) << false;
    QTest::newRow("800 x 600") << QSize(800, 600) << true;
}

void ResponsiveLayoutTest::compactRule()
{
    QFETCH(QSize, frame);
    QFETCH(bool, compact);
    QCOMPARE(ResponsiveLayout::isCompactSize(frame), compact);
}

void ResponsiveLayoutTest::flagFollowsOnlyItsOwnWindow()
{
    QWidget own;
    own.resize(1200, 800);
    auto *view = new QWidget(&own);
    QWidget other;
    other.resize(1200, 800);

    auto *tracker = responsiveLayout(view);
    QCOMPARE(responsiveLayout(view), tracker); // one tracker per view
    // Not measured before it appears: the initial size is never tested.
    QCOMPARE(tracker->windowSize(), QSize(800, 600));
    QVERIFY(!tracker->isCompact());

    own.show();
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&own));
    // The tracker stores the frame size, decorations included, so the rule applies to the frame
    // rather than to the client area.
    QTRY_COMPARE(tracker->windowSize(), own.frameGeometry().size());
    QVERIFY(!tracker->isCompact());
    // The spy starts only after the first measurement, so it counts later transitions alone.
    QSignalSpy changed(tracker, &ResponsiveLayout::compactChanged);

    // Another application window shrinking or moving changes nothing.
    other.resize(640, 480);
    other.move(30, 30);
    QTRY_COMPARE(other.size(), QSize(640, 480));
    QVERIFY(!tracker->isCompact());
    QCOMPARE(changed.count(), 0);

    // Crossing the width threshold once emits exactly one signal.
    resizeFrame(own, QSize(999, 800));
    QTRY_VERIFY(tracker->isCompact());
    QCOMPARE(changed.count(), 1);
    // 1000 x 700 sits exactly on the boundary, so the flag clears, and the second signal carries
    // false.
    resizeFrame(own, QSize(1000, 700));
    QTRY_VERIFY(!tracker->isCompact());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().first().toBool(), false);
}

void ResponsiveLayoutTest::movingToAnotherWindowFollowsThatOne()
{
    QWidget large;
    large.resize(1200, 800);
    QWidget small;
    small.resize(700, 500);
    auto *view = new QWidget(&large);
    auto *tracker = responsiveLayout(view);
    large.show();
    small.show();
    QVERIFY(QTest::qWaitForWindowExposed(&small));
    QVERIFY(!tracker->isCompact());

    // After reparenting, the tracker must measure the new top-level window; the old window growing
    // afterwards must not clear the flag.
    view->setParent(&small);
    // setParent hides the widget, so it has to be shown again in its new window.
    view->show();
    QTRY_VERIFY(tracker->isCompact());
    large.resize(1300, 900);
    QTRY_COMPARE(large.size(), QSize(1300, 900));
    QVERIFY(tracker->isCompact());
    resizeFrame(small, QSize(1100, 760));
    QTRY_VERIFY(!tracker->isCompact());
}

void ResponsiveLayoutTest::modifiersApplyTheirTwoValues()
{
    QWidget window;
    window.resize(1200, 800);
    auto *content = new QWidget(&window);
    auto *layout = new QVBoxLayout(content);
    auto *name = new QLabel(QStringLiteral("Fix grammar"));
    layout->addWidget(name);
    // The first value applies in a wide window and the second in a compact one: at 1200 x 800 this
    // gives 24, 16 and 16, and at a 900-wide frame it gives 12, 8 and 14.
    responsivePadding(content, 24, 12);
    responsiveSpacing(content, 16, 8);
    responsiveFont(name, 16, 14);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(layout->contentsMargins(), QMargins(24, 24, 24, 24));
    QCOMPARE(layout->spacing(), 16);
    QCOMPARE(name->font().pixelSize(), 16);

    resizeFrame(window, QSize(900, 800));
    QTRY_COMPARE(layout->contentsMargins(), QMargins(12, 12, 12, 12));
    QCOMPARE(layout->spacing(), 8);
    QCOMPARE(name->font().pixelSize(), 14);
}

void ResponsiveLayoutTest::listScrollsWithItsPageOnlyWhenThePageMustScroll()
{
    // A page of 200 pixels of controls over a list of 30 rows, in a window that scrolls it.
    QScrollArea window;
    window.setWidgetResizable(true);
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *controls = new QWidget;
    controls->setFixedHeight(200);
    layout->addWidget(controls);
    auto *list = new QListWidget;
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    for (int row = 0; row < 30; ++row)
        list->addItem(QStringLiteral("row %1").arg(row));
    layout->addWidget(list, 1);
    window.setWidget(page);
    auto *fit = new ListInPage(list, list, 120);
    // A scroll area scrolls when its vertical bar can move, that is, when the bar's maximum is
    // above zero.
    const auto scrolls = [](const QAbstractScrollArea *area) { return area->verticalScrollBar()->maximum() > 0; };

    // Tall enough for the controls and a few rows: the list fills the rest and scrolls itself.
    window.resize(300, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!scrolls(&window));
    QVERIFY(!fit->isInPage());
    QVERIFY(scrolls(list));
    // With zero margins and spacing, the list takes all of the viewport that the 200-pixel
    // controls leave.
    QCOMPARE(list->height(), window.viewport()->height() - 200);

    // Too low: the page scrolls, the list lies in it whole and scrolls no more.
    window.resize(300, 250);
    QTRY_VERIFY(fit->isInPage());
    QTRY_VERIFY(scrolls(&window));
    QTRY_VERIFY(!scrolls(list));
    // While in the page, the list's own bar is forced off; it returns to ScrollBarAsNeeded once
    // the page fits again.
    QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // A row chosen below the fold is brought into view by the page.
    list->setCurrentRow(29);
    const QRect row = list->visualItemRect(list->item(29));
    // The row's centre is mapped into the scroll area, so lying inside its viewport shows that the
    // page scrolled to the row.
    const QPoint middle = list->viewport()->mapTo(&window, row.center());
    QVERIFY(window.viewport()->geometry().contains(middle));

    // Fewer rows: the list shrinks with them.
    const int whole = list->height();
    // Removing rows from the end keeps the remaining indices valid; takeItem detaches each item
    // and delete frees it, which leaves rows 0 to 9.
    for (int row = 29; row >= 10; --row)
        delete list->takeItem(row);
    QTRY_VERIFY(list->height() < whole);
    QVERIFY(!scrolls(list));

    // Tall again: back to one page that fits.
    window.resize(300, 700);
    QTRY_VERIFY(!fit->isInPage());
    QTRY_VERIFY(!scrolls(&window));
    QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ResponsiveLayoutTest)
#include "tst_responsive_layout.moc"
