/*
 * Checks the icon registry against the application's sources and against its own drawings. Theme
 * icons are switched off in initTestCase. Each test then asks IconRegistry for entries, drawings,
 * icons or pixmaps and inspects the rendered pixels: tint, coverage, holes and how much of the
 * bounding box stays open. One test scans every .cpp and .h under the source tree for "name"_sym
 * literals, so a symbol used anywhere but missing from the registry fails here.
 */
#include "ui/design/IconRegistry.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace vantrel;

class IconRegistryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everySymbolUsedInTheSourcesHasAnEntry();
    void entriesAreUniqueAndNamedTheFreedesktopWay();
    void everyDrawingRendersInTheRequestedColour();
    void cutOutsStayTransparent();
    void noDrawingIsABareTile();
    void unknownSymbolGivesNoIcon();
    void disabledIconIsFainter();
};

void IconRegistryTest::initTestCase()
{
    // Runs before the first test, so every test below sees the registry with theme icons switched
    // off.
    IconRegistry::setThemeIconsEnabled(false);
}

void IconRegistryTest::everySymbolUsedInTheSourcesHasAnEntry()
{
    // Symbol names are written "name"_sym everywhere in the application's sources.
    const QString sources = QStringLiteral(VANTREL_SOURCE_DIR "/src");
    QVERIFY(QFileInfo(sources).isDir());
    // Captures only lowercase letters, digits and dots between the quotes; "xmark.circle.fill"_sym
    // yields xmark.circle.fill, while a name with a capital or a dash is not matched and so goes
    // unchecked.
    const QRegularExpression literal(QStringLiteral("\"([a-z0-9.]+)\"_sym"));
    QStringList missing;
    int found = 0;
    QDirIterator it(sources, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = literal.globalMatch(text); match.hasNext();) {
            const QString name = match.next().captured(1);
            ++found;
            if (!IconRegistry::contains(name))
                missing.append(QStringLiteral("%1 (%2)").arg(name, QFileInfo(path).fileName()));
        }
    }
    // Without this, a pattern or path that matched nothing would pass with an empty missing list.
    QVERIFY(found > 0);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
}

void IconRegistryTest::entriesAreUniqueAndNamedTheFreedesktopWay()
{
    // Lowercase words joined by single dashes: "edit-delete" matches, "Edit_delete" and
    // "edit--delete" do not.
    const QRegularExpression themeName(QStringLiteral("^[a-z]+(-[a-z]+)*$"));
    QSet<QString> seen;
    for (const auto &entry : IconRegistry::entries()) {
        const QString symbol = QString::fromLatin1(entry.symbol);
        QVERIFY2(!seen.contains(symbol), qPrintable(symbol));
        seen.insert(symbol);
        // themeName may be null; only entries that have one are checked against the pattern.
        if (entry.themeName)
            QVERIFY2(themeName.match(QLatin1String(entry.themeName)).hasMatch(), entry.themeName);
        // An entry passes if its SVG resource exists or if drawing it at 16 px still yields a
        // non-null image.
        QVERIFY(QFile::exists(QStringLiteral(":/vantrel/symbols/%1.svg").arg(QLatin1String(entry.drawing)))
                || !IconRegistry::drawing(entry, 16, Qt::black).isNull());
    }
}

void IconRegistryTest::everyDrawingRendersInTheRequestedColour()
{
    const QColor tint(20, 120, 220);
    for (const auto &entry : IconRegistry::entries()) {
        const QImage image = IconRegistry::drawing(entry, 32, tint).convertToFormat(QImage::Format_ARGB32);
        int covered = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Pixels under half opacity count as edge or background and are skipped; each
                // covered pixel must match the tint within 2 per channel.
                if (c.alpha() < 128)
                    continue;
                ++covered;
                QVERIFY2(qAbs(c.red() - tint.red()) <= 2 && qAbs(c.green() - tint.green()) <= 2
                             && qAbs(c.blue() - tint.blue()) <= 2,
                         entry.symbol);
            }
        }
        // A drawing that failed to load is empty.
        QVERIFY2(covered > 20, entry.symbol);
    }
}

void IconRegistryTest::cutOutsStayTransparent()
{
    // The tick inside a filled circle is a hole, so the symbol reads on any tile.
    const QImage image = IconRegistry::drawing(*IconRegistry::find(QStringLiteral("xmark.circle.fill")), 64, Qt::red)
                             .convertToFormat(QImage::Format_ARGB32);
    // The centre of the 64 px image must be the fully transparent hole, while (32,10) lies on the
    // filled ring above it.
    QCOMPARE(image.pixelColor(32, 32).alpha(), 0);
    QVERIFY(image.pixelColor(32, 10).alpha() > 200);
}

void IconRegistryTest::noDrawingIsABareTile()
{
    // A filled square with rounded corners says nothing: every symbol has a shape of its own,
    // so it leaves a fair part of the box around it open (a filled circle leaves a fifth).
    for (const auto &entry : IconRegistry::entries()) {
        const QImage image = IconRegistry::drawing(entry, 64, Qt::black).convertToFormat(QImage::Format_ARGB32);
        // Grows as the union of every pixel at least half opaque, ending as the drawing's bounding
        // rectangle; an empty drawing leaves it empty, hence the max(1, …) below.
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() >= 128)
                    box |= QRect(x, y, 1, 1);
        int open = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                open += image.pixelColor(x, y).alpha() < 128 ? 1 : 0;
        // A disc filling a 64×64 box covers about π/4 of it, leaving roughly 0.21 open, above the
        // 0.15 floor; a rounded square leaves only its corners.
        const double share = double(open) / std::max(1, box.width() * box.height());
        QVERIFY2(share >= 0.15, qPrintable(QStringLiteral("%1: %2 of its box open").arg(QLatin1String(entry.symbol)).arg(share)));
    }
}

void IconRegistryTest::unknownSymbolGivesNoIcon()
{
    // Expects a warning matching this text from the unknown lookups below, and keeps it out of the
    // output.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No icon for symbol")));
    QVERIFY(IconRegistry::icon(Symbol("no.such.symbol"), Qt::black).isNull());
    // A known symbol with the same colour shows that the null results come from the name alone.
    QVERIFY(!IconRegistry::icon("trash"_sym, Qt::black).isNull());
    QVERIFY(IconRegistry::pixmap(Symbol("no.such.symbol"), 16, Qt::black).isNull());
}

void IconRegistryTest::disabledIconIsFainter()
{
    const QIcon icon = IconRegistry::icon("checkmark.circle.fill"_sym, Qt::black);
    const QImage normal = icon.pixmap(32, QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(32, QIcon::Disabled).toImage();
    QCOMPARE(normal.size(), QSize(32, 32));
    // Samples a point near the top middle, where the normal icon is drawn; the Disabled mode must
    // give it less alpha.
    QVERIFY(disabled.pixelColor(16, 3).alpha() < normal.pixelColor(16, 3).alpha());
}

// Builds the application object that rendering needs and runs each slot in declaration order.
QTEST_MAIN(IconRegistryTest)
#include "tst_icon_registry.moc"
