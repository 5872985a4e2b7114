/*
 * Checks how PromptHistoryFilterState turns the history window's choices into query filters, and
 * how PercentFormat writes a percentage as text. Each filter case builds its state with
 * initial(now()) and then asks filters() for the same instant, so the expected times depend only
 * on that one fixed moment. A preset yields only a start time with no end. A custom range yields
 * whole local days, ending at the next midnight. refusal() is expected to reject only a custom
 * range whose From day is after its To day.
 */
#include "ui/history/PercentFormat.h"
#include "ui/history/PromptHistoryFilterState.h"

#include <QTimeZone>
#include <QTest>

#include <limits>

using namespace vantrel;

namespace {
// A fixed moment in a zone with a daylight-saving change, so whole days are calendar days.
const QTimeZone berlin("Europe/Berlin");
// The same instant goes both to initial() and to filters(), so the pickers initial() fills and the
// times filters() derives share one reference point.
QDateTime now()
{
    return QDateTime(QDate(2025, 3, 31), QTime(15, 30), berlin);
}
}

class HistoryFiltersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void presetsCountBackFromNow_data();
    void presetsCountBackFromNow();
    void customRangeCoversWholeDays_data();
    void customRangeCoversWholeDays();
    void reversedRangeIsRefused();
    void searchTextIsSentAsTyped_data();
    void searchTextIsSentAsTyped();
    void percentagesAreClampedBeforeTheyBecomeIntegers_data();
    void percentagesAreClampedBeforeTheyBecomeIntegers();
};

void HistoryFiltersTest::presetsCountBackFromNow_data()
{
    QTest::addColumn<DateRangePreset>("preset");
    QTest::addColumn<QDateTime>("from");
    QTest::newRow("1 day") << DateRangePreset::Last1d << QDateTime(QDate(2025, 3, 30), QTime(15, 30), berlin);
    // Across the change to summer time the time of day stays.
    QTest::newRow("7 days") << DateRangePreset::Last7d << QDateTime(QDate(2025, 3, 24), QTime(15, 30), berlin);
    // Thirty days back from 15:30 on the 31st lands on the 1st at 15:30 local time. This is before
    // the summer-time change, so the UTC offset differs from now's while the wall-clock time does
    // not.
    QTest::newRow("30 days") << DateRangePreset::Last30d << QDateTime(QDate(2025, 3, 1), QTime(15, 30), berlin);
}

void HistoryFiltersTest::presetsCountBackFromNow()
{
    QFETCH(DateRangePreset, preset);
    QFETCH(QDateTime, from);
    PromptHistoryFilterState state = PromptHistoryFilterState::initial(now());
    state.dateRange = preset;
    QVERIFY(!state.refusal());
    const PromptHistoryFilters filters = state.filters(now());
    QCOMPARE(filters.dateFrom, from);
    // A preset has no end, so the query reaches up to whatever is newest when it runs.
    QVERIFY(!filters.dateTo);
    // Forty-nine characters aside, the point is that filters from the initial state ask for at
    // most 50 records.
    QCOMPARE(filters.limit, 50);
    // The initial state sets no paging cursor, search text, shortcut or status filter.
    QVERIFY(!filters.startAfter && !filters.searchText && !filters.shortcutId && !filters.status);
}

void HistoryFiltersTest::customRangeCoversWholeDays_data()
{
    QTest::addColumn<QDate>("fromDay");
    QTest::addColumn<QDate>("toDay");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    // The window starts with the last seven days up to the end of today.
    QTest::newRow("initial") << QDate() << QDate() << QDateTime(QDate(2025, 3, 24), QTime(0, 0), berlin)
                             << QDateTime(QDate(2025, 4, 1), QTime(0, 0), berlin);
    // The same day as From and To covers that day from its midnight to the next day's midnight, an
    // end that is not itself included.
    QTest::newRow("one day") << QDate(2025, 3, 30) << QDate(2025, 3, 30)
                             << QDateTime(QDate(2025, 3, 30), QTime(0, 0), berlin)
                             << QDateTime(QDate(2025, 3, 31), QTime(0, 0), berlin);
}

void HistoryFiltersTest::customRangeCoversWholeDays()
{
    QFETCH(QDate, fromDay);
    QFETCH(QDate, toDay);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    PromptHistoryFilterState state = PromptHistoryFilterState::initial(now());
    state.dateRange = DateRangePreset::Custom;
    // An invalid day leaves the pickers as initial() set them; the "initial" row shows those cover
    // the last seven days through the end of today.
    if (fromDay.isValid()) {
        state.customDateFrom = fromDay;
        state.customDateTo = toDay;
    }
    QVERIFY(!state.refusal());
    const PromptHistoryFilters filters = state.filters(now());
    QCOMPARE(filters.dateFrom, from);
    QCOMPARE(filters.dateTo, to);
}

void HistoryFiltersTest::reversedRangeIsRefused()
{
    PromptHistoryFilterState state = PromptHistoryFilterState::initial(now());
    state.dateRange = DateRangePreset::Custom;
    // From is one day after To, so refusal() returns the message shown to the user instead of an
    // empty value.
    state.customDateFrom = QDate(2025, 3, 20);
    state.customDateTo = QDate(2025, 3, 19);
    QCOMPARE(state.refusal(), QStringLiteral("The From date is after the To date."));
    // Only the custom range is checked: a preset ignores the pickers.
    state.dateRange = DateRangePreset::Last30d;
    QVERIFY(!state.refusal());
}

void HistoryFiltersTest::searchTextIsSentAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<QString>>("sent");
    // A null string sends no search filter at all, not an empty one.
    QTest::newRow("empty") << QString() << std::optional<QString>();
    // Whitespace is neither trimmed nor treated as empty: the filter carries exactly what was
    // typed.
    QTest::newRow("spaces") << QStringLiteral("   ") << std::optional<QString>(QStringLiteral("   "));
    QTest::newRow("padded") << QStringLiteral(" summary ") << std::optional<QString>(QStringLiteral(" summary "));
}

void HistoryFiltersTest::searchTextIsSentAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(std::optional<QString>, sent);
    PromptHistoryFilterState state = PromptHistoryFilterState::initial(now());
    state.searchText = typed;
    QCOMPARE(state.filters(now()).searchText, sent);
}

void HistoryFiltersTest::percentagesAreClampedBeforeTheyBecomeIntegers_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>("text");
    // Two of three is about 66.67, and the text is 66%: the fraction is dropped, not rounded up to
    // 67.
    QTest::newRow("two of three") << PercentFormat::of(2, 3) << "66%";
    QTest::newRow("one of three") << PercentFormat::of(1, 3) << "33%";
    // A zero total gives 0% rather than the infinity or NaN a plain division would give.
    QTest::newRow("no total") << PercentFormat::of(5, 0) << "0%";
    QTest::newRow("above 100") << PercentFormat::of(7, 3) << "100%";
    // Converting a double this large straight to int is undefined in C++, so the value has to be
    // clamped to 100 first.
    QTest::newRow("huge") << 1e300 << "100%";
    QTest::newRow("negative") << -12.5 << "0%";
    // NaN compares false with every bound, so it must still come out as 0%.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0%";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "100%";
    QTest::newRow("minus infinite") << -std::numeric_limits<double>::infinity() << "0%";
}

void HistoryFiltersTest::percentagesAreClampedBeforeTheyBecomeIntegers()
{
    QFETCH(double, percent);
    QFETCH(QString, text);
    QCOMPARE(PercentFormat::text(percent), text);
}

QTEST_MAIN(HistoryFiltersTest)
#include "tst_history_filters.moc"
