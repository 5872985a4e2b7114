#include "UiTesting.h"

#include "ui/design/DropShadow.h"
#include "ui/design/Palette.h"
#include "ui/design/ShadowSpec.h"
#include "ui/design/SurfaceCard.h"
#include "ui/design/TypeScale.h"

#include <QLabel>
#include <QTest>

using namespace vantrel;
using namespace vantrel::testing;

class DesignTokensTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void colourTokensComeFromThePalette_data();
    void colourTokensComeFromThePalette();
    void statusColoursStayLegibleOnEitherTheme();
    void typeScaleFollowsTheApplicationFont();
    void cardShadowFallsBelowAndTakesNoLayoutSpace();
    void shadowOfATightCardFindsRoomAboveItsRow();
    void paintedComponentsFollowAPaletteSwitchLive();
};

void DesignTokensTest::colourTokensComeFromThePalette_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void DesignTokensTest::colourTokensComeFromThePalette()
{
    QFETCH(bool, dark);
    const QPalette p = themePalette(dark);
    QCOMPARE(Palette::isDark(p), dark);
    QCOMPARE(Palette::bg(p), p.color(QPalette::Window));
    QCOMPARE(Palette::surface(p), p.color(QPalette::Base));
    QCOMPARE(Palette::accent(p), p.color(QPalette::Highlight));
    QCOMPARE(Palette::textPrimary(p), p.color(QPalette::WindowText));
    // Secondary text is the primary text, fainter.
    QCOMPARE(Palette::textSecondary(p).rgb(), p.color(QPalette::WindowText).rgb());
    QVERIFY(Palette::textSecondary(p).alphaF() < 0.7);
    // The zebra tint is the surface at 3 %, not a colour of its own.
    QCOMPARE(Palette::rowZebra(p).rgb(), Palette::surface(p).rgb());
    QVERIFY(qAbs(Palette::rowZebra(p).alphaF() - 0.03) < 0.005);
    // Without an argument the application palette is read.
    PaletteScope scope(p);
    QCOMPARE(Palette::surface(), Palette::surface(p));
}

void DesignTokensTest::statusColoursStayLegibleOnEitherTheme()
{
    // Each status hue keeps a usable contrast against the window of its theme.
    const auto contrast = [](const QColor &a, const QColor &b) {
        const auto lum = [](const QColor &c) {
            const auto ch = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
        };
        const qreal l1 = lum(a), l2 = lum(b);
        return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
    };
    for (bool dark : {false, true}) {
        const QPalette p = themePalette(dark);
        for (const QColor &c : {Palette::good(p), Palette::info(p), Palette::warn(p), Palette::danger(p)})
            QVERIFY2(contrast(c, Palette::bg(p)) >= 3.0, qPrintable(c.name()));
        // Words at body size need 4.5:1, on the window and on a card or field alike.
        for (const QColor &background : {Palette::bg(p), Palette::surface(p)}) {
            for (const QColor &c : {Palette::textSecondary(p), Palette::warnText(p), Palette::danger(p)}) {
                const QColor seen = Palette::over(c, background);
                QVERIFY2(contrast(seen, background) >= 4.5, qPrintable(seen.name() + " on " + background.name()));
            }
        }
    }
}

void DesignTokensTest::typeScaleFollowsTheApplicationFont()
{
    QFont base = QApplication::font();
    base.setPixelSize(15);
    QApplication::setFont(base);
    QCOMPARE(TypeScale::hero().pixelSize(), 28);
    QCOMPARE(TypeScale::hero().weight(), QFont::Bold);
    QCOMPARE(TypeScale::body().pixelSize(), 15);
    QVERIFY(TypeScale::title().pixelSize() > 15);
    QVERIFY(TypeScale::caption().pixelSize() < 15);
    QCOMPARE(TypeScale::monoCaption().pixelSize(), TypeScale::caption().pixelSize());
    base.setPixelSize(20);
    QApplication::setFont(base);
    QCOMPARE(TypeScale::body().pixelSize(), 20);
    QCOMPARE(TypeScale::hero().pixelSize(), 28); // the one fixed size
}

void DesignTokensTest::cardShadowFallsBelowAndTakesNoLayoutSpace()
{
    const ShadowSpec look = ShadowSpec::card();
    QCOMPARE(look.radius, 10.0);
    QCOMPARE(look.x, 0.0);
    QCOMPARE(look.y, 6.0);
    QCOMPARE(look.color.rgb(), QColor(Qt::black).rgb());
    QVERIFY(qAbs(look.color.alphaF() - 0.1) < 0.005);

    PaletteScope scope(themePalette(false));
    QWidget host;
    host.resize(300, 200);
    auto *content = new QWidget;
    content->setFixedSize(100, 40);
    auto *card = new SurfaceCard(content, &host);
    card->move(50, 50);
    card->adjustSize();
    host.show();
    // The card is its content plus 16 on every side.
    QCOMPARE(card->size(), QSize(132, 72));
    auto *shadow = card->shadow();
    QVERIFY(shadow->isVisible());
    QCOMPARE(shadow->parentWidget(), &host);
    QCOMPARE(shadow->geometry(), card->geometry().translated(0, 6).marginsAdded(shadow->reach()));

    // Below the card the window darkens more than above it.
    const QImage image = rendered(&host);
    const int x = card->geometry().center().x();
    const QColor above = image.pixelColor(x, card->geometry().top() - 3);
    const QColor below = image.pixelColor(x, card->geometry().bottom() + 4);
    QVERIFY2(below.lightness() < above.lightness(), qPrintable(QStringLiteral("%1 %2").arg(below.name(), above.name())));

    card->hide();
    QVERIFY(!shadow->isVisible());
    host.hide();
    host.show();
    QVERIFY(!shadow->isVisible());
    card->show();
    QVERIFY(shadow->isVisible());
    delete card;
    QTRY_VERIFY(host.findChildren<DropShadow *>().isEmpty());

    // A target hidden before its window was ever shown (a toast waiting for its moment): its
    // shadow does not come up alone with the window.
    QWidget window;
    window.resize(300, 200);
    auto *toast = new QWidget(&window);
    auto *toastShadow = new DropShadow(toast, ShadowSpec::card());
    toast->hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!toastShadow->isVisible());
    toast->show();
    QVERIFY(toastShadow->isVisible());
}

void DesignTokensTest::shadowOfATightCardFindsRoomAboveItsRow()
{
    // A card in a row exactly its size, the row inside a page with room around it.
    QWidget page;
    page.resize(400, 300);
    auto *row = new QWidget(&page);
    row->setGeometry(60, 80, 200, 60);
    auto *card = new QWidget(row);
    card->setGeometry(0, 0, 200, 60);
    auto *shadow = new DropShadow(card, ShadowSpec::card());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // By default it is cut at the row's edges.
    QCOMPARE(shadow->parentWidget(), row);
    QVERIFY(!row->rect().contains(shadow->geometry()));

    shadow->setFindsRoom(true);
    QCOMPARE(shadow->parentWidget(), &page);
    const auto expected = [&] {
        return QRect(card->mapTo(&page, QPoint(0, 0)), card->size()).translated(0, 6).marginsAdded(shadow->reach());
    };
    QCOMPARE(shadow->geometry(), expected());
    QVERIFY(shadow->isVisible());
    // It stays with the card when the row moves or the card grows, and goes when the row hides.
    row->move(90, 100);
    QCOMPARE(shadow->geometry(), expected());
    card->setGeometry(-2, -1, 204, 62);
    QCOMPARE(shadow->geometry(), expected());
    row->hide();
    QVERIFY(!shadow->isVisible());
    row->show();
    QVERIFY(shadow->isVisible());
}

void DesignTokensTest::paintedComponentsFollowAPaletteSwitchLive()
{
    PaletteScope scope(themePalette(false));
    QWidget host;
    auto *card = new SurfaceCard(new QLabel(QStringLiteral("x")), &host);
    card->move(20, 20);
    card->resize(120, 80);
    host.resize(160, 120);
    host.show();
    const QPoint inside = card->geometry().center() + QPoint(40, 20);
    QVERIFY(near(rendered(&host).pixelColor(inside), Palette::surface(themePalette(false))));
    // The application palette reaches widgets as a posted event.
    QApplication::setPalette(themePalette(true));
    QTRY_VERIFY(near(rendered(&host).pixelColor(inside), Palette::surface(themePalette(true)), 6));
}

QTEST_MAIN(DesignTokensTest)
#include "tst_design_tokens.moc"
