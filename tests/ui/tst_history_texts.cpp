/*
 * Checks the history window's text helpers and one hover effect, each on its own: the statistics
 * sheet's summary sentence and credits line, a status row's count-and-percent figures, the error
 * view's shortening of a long description, and the retry button's eased growth under the pointer.
 * The text cases are data-driven, with each _data method feeding rows to its paired test through
 * QFETCH. The last two build real widgets and drive them with events sent by hand.
 */
#include "ui/history/ErrorView.h"
#include "ui/history/PromptHistoryStatsView.h"
#include "ui/history/RetryButton.h"
#include "ui/history/StatusRow.h"

#include "ui/design/ScaleEffect.h"

#include <QApplication>
#include <QVariantAnimation>
#include <QTest>

using namespace vantrel;

class HistoryTextsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void statisticsSummary_data();
    void statisticsSummary();
    void statusFigures_data();
    void statusFigures();
    void errorDescriptionIsCutToThreeLines();
    void retryGrowsUnderThePointer();
};

void HistoryTextsTest::statisticsSummary_data()
{
    // Each row pairs a run count, a success count and a credits total with the exact sentence and
    // credits line expected. An empty creditsLine stands for no line at all.
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("successes");
    QTest::addColumn<double>("credits");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("creditsLine");
    // Zero runs give 0% instead of a division by zero. Zero credits give no credits line.
    QTest::newRow("nothing yet") << qint64(0) << qint64(0) << 0.0 << "You've executed 0 prompts with a 0% success rate." << "";
    // 2 of 3 is 66.67%, shown as 66% because the percentage is cut, not rounded. 1.5 credits print
    // with two decimals.
    QTest::newRow("two of three, cut not rounded") << qint64(3) << qint64(2) << 1.5
                                                   << "You've executed 3 prompts with a 66% success rate." << "Total credits used: 1.50";
    // A count of one takes the singular "prompt". 0.004 credits still produce a line, printed as
    // 0.00, while an exact zero produces none.
    QTest::newRow("one run, singular") << qint64(1) << qint64(1) << 0.004
                                       << "You've executed 1 prompt with a 100% success rate." << "Total credits used: 0.00";
    // Counts above the total (a confused backend) stay a percentage.
    QTest::newRow("more successes than runs") << qint64(2) << qint64(9) << 0.0
                                              << "You've executed 2 prompts with a 100% success rate." << "";
}

void HistoryTextsTest::statisticsSummary()
{
    QFETCH(qint64, total);
    QFETCH(qint64, successes);
    QFETCH(double, credits);
    QFETCH(QString, sentence);
    QFETCH(QString, creditsLine);
    PromptHistoryStats stats;
    stats.totalRecords = total;
    stats.successCount = successes;
    stats.totalCreditsUsed = credits;
    QCOMPARE(PromptHistoryStatsView::summarySentence(stats), sentence);
    // creditsLine returns an optional, and value_or turns the absent case into an empty string so
    // it matches the row's empty column.
    QCOMPARE(PromptHistoryStatsView::creditsLine(stats).value_or(QString()), creditsLine);
}

void HistoryTextsTest::statusFigures_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("figures");
    // The percent is count over total, cut: 1/3 gives 33 and 12/30 gives 40. A zero total gives 0%
    // instead of a division error.
    QTest::newRow("none") << qint64(0) << qint64(0) << "0 (0%)";
    QTest::newRow("one of three") << qint64(1) << qint64(3) << "1 (33%)";
    QTest::newRow("twelve of thirty") << qint64(12) << qint64(30) << "12 (40%)";
}

void HistoryTextsTest::statusFigures()
{
    QFETCH(qint64, count);
    QFETCH(qint64, total);
    QFETCH(QString, figures);
    QCOMPARE(StatusRow::figures(count, total), figures);
}

void HistoryTextsTest::errorDescriptionIsCutToThreeLines()
{
    ErrorView view(QStringLiteral("Error Loading History"));
    view.resize(800, 600);
    view.show();
    // Twenty copies of the sentence are far more than an 800-pixel-wide view shows in a few lines,
    // so the text must be shortened.
    const QString longText = QStringLiteral("The backend answered with a long explanation. ").repeated(20);
    view.setDescription(longText);
    // description() keeps the full text as set. Only shownDescription() holds the shortened form,
    // which ends in U+2026, the ellipsis.
    QCOMPARE(view.description(), longText);
    QVERIFY(view.shownDescription().size() < longText.size());
    QVERIFY(view.shownDescription().endsWith(QChar(0x2026)));
    // A short text set after a long one comes back whole, so the shortening is worked out again on
    // each set.
    view.setDescription(QStringLiteral("Short"));
    QCOMPARE(view.shownDescription(), "Short");
}

void HistoryTextsTest::retryGrowsUnderThePointer()
{
    // hoveredScale is the scale the button eases to while the pointer is over it.
    const qreal hovered = RetryButton::hoveredScale;
    QWidget host;
    host.resize(600, 400);
    auto *target = new RetryButton(&host);
    ScaleEffect *effect = target->scaleEffect();
    target->move(100, 100);
    target->resize(target->sizeHint());
    host.show();
    QVERIFY(effect);
    // The growth animation lasts 200 ms.
    QCOMPARE(effect->animation()->duration(), 200);

    // In: it grows, easing, and stays grown while the pointer is over it.
    QTest::mouseMove(target, target->rect().center());
    // The enter and hover-enter events are sent directly, so the hover state does not depend on
    // the platform turning the mouse move into them. The local point (5,5) sits at window point
    // (105,105) because the button was moved to (100,100).
    QEnterEvent enter(QPointF(5, 5), QPointF(105, 105), QPointF(105, 105));
    QHoverEvent hoverIn(QEvent::HoverEnter, QPointF(5, 5), QPointF(105, 105), QPointF(-1, -1));
    QApplication::sendEvent(target, &enter);
    QApplication::sendEvent(target, &hoverIn);
    // The scale starts animating at once instead of jumping. The animation must have stopped by
    // the time the target is reached within the two-second limit.
    QVERIFY(effect->isAnimating());
    QTRY_COMPARE_WITH_TIMEOUT(effect->scale(), hovered, 2000);
    QVERIFY(!effect->isAnimating());

    // Out: back to its own size.
    QHoverEvent hoverOut(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(target, &leave);
    QApplication::sendEvent(target, &hoverOut);
    QTRY_COMPARE_WITH_TIMEOUT(effect->scale(), 1.0, 2000);

    // A hidden one comes back unhovered.
    QApplication::sendEvent(target, &enter);
    QApplication::sendEvent(target, &hoverIn);
    // Hiding a hovered button resets its target scale to 1.0 at once, so when it is shown again it
    // does not start enlarged with no pointer over it.
    target->hide();
    QCOMPARE(effect->targetScale(), 1.0);
}

QTEST_MAIN(HistoryTextsTest)
#include "tst_history_texts.moc"
