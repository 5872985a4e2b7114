/*
 * Builds the history window's content inside one scroll page: header and filter bar on top, a page
 * stack showing the table, loading, empty or error view, and a bottom bar with Close. Records,
 * counts and errors live in PromptHistoryManager, and its change signals drive updateContent and
 * updateHeader. Filter, table and retry actions start manager coroutines through launch, and their
 * outcome comes back only through those signals. A non-spontaneous show clears the manager and
 * loads the filter bar's first page. A chosen run opens a detail panel over a dimming scrim, which
 * showDetail, closeDetail and placeDetail keep in step with the window size.
 */
#include "ui/history/PromptHistoryViewV2.h"
#include "ui/design/PageScrollArea.h"
#include "ui/AlertPresenter.h"

#include "ui/history/EmptyStateView.h"
#include "ui/history/ErrorView.h"
#include "ui/history/EscapeKeyHandler.h"
#include "ui/history/LoadingView.h"
#include "ui/history/PromptHistoryDetailView.h"
#include "ui/history/PromptHistoryFilterBar.h"
#include "ui/history/PromptHistoryHeader.h"
#include "ui/history/PromptHistoryStatsView.h"
#include "ui/history/PromptHistoryTableModel.h"
#include "ui/history/PromptHistoryTableView.h"

#include "ui/design/CompactButton.h"
#include "ui/design/DropShadow.h"
#include "ui/design/ListInPage.h"
#include "ui/design/PageStack.h"
#include "ui/design/Palette.h"

#include "core/Console.h"
#include "core/Error.h"
#include "core/Launch.h"
#include "history/PromptHistoryManager.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vantrel {

namespace {
// Gap kept between the detail panel and the window's edges, and between the panel and the bottom
// of the header's title.
constexpr int detailMargin = 24;
constexpr int detailTitleGap = 12;
constexpr int contentMinimumHeight = 180;

// The shortcuts found in the history; none when the service failed, which it says on the console.
QCoro::Task<std::optional<QStringList>> distinctShortcuts(PromptHistoryManager *history)
{
    try {
        // The await sits inside the try, so an exception thrown by the manager's task lands in the
        // catch below rather than escaping the coroutine.
        co_return co_await history->getDistinctShortcuts();
    } catch (...) {
        Console::line(QStringLiteral("Failed to load shortcuts: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

// Hides one run; a failure leaves the row, and the user is told why in an alert on the window.
QCoro::Task<void> hideRun(PromptHistoryManager *history, PromptHistoryRecord record, QPointer<QWidget> view)
{
    try {
        co_await history->removeRecord(std::move(record));
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        Console::line(QStringLiteral("Failed to remove record: ") + reason);
        // The view may have been destroyed while the removal was pending; the QPointer is null
        // then and no alert is shown.
        if (view)
            AlertPresenter::present(view, QStringLiteral("Could Not Remove Run"), reason);
    }
}

// A dimming layer under the detail panel; it lets clicks through to the table.
class Scrim : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, Palette::isDark(palette()) ? 0.35 : 0.18));
    }
};
}

PromptHistoryViewV2::PromptHistoryViewV2(const PromptHistoryWindowServices &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_header(new PromptHistoryHeader(this))
    , m_filterBar(new PromptHistoryFilterBar(this))
    , m_pages(new PageStack(this))
    , m_error(new ErrorView(QStringLiteral("Error Loading History"), m_pages))
    , m_empty(new EmptyStateView(m_pages))
    , m_loading(new LoadingView(QStringLiteral("Loading history..."), m_pages))
    , m_table(new PromptHistoryTableView(m_pages))
    , m_model(new PromptHistoryTableModel(this))
    , m_bottomBar(new QWidget(this))
{
    Q_ASSERT(m_services.history);
    m_pages->addWidget(m_table);
    m_pages->addWidget(m_loading);
    m_pages->addWidget(m_empty);
    m_pages->addWidget(m_error);
    m_model->bind(m_services.history);
    m_table->setModel(m_model);
    m_filterBar->setState(PromptHistoryFilterState::initial(localNow()));

    auto *close = new CompactButton(QStringLiteral("Close"), CompactButton::Kind::Prominent, m_bottomBar);
    m_closeButton = close;
    auto *bottom = new QHBoxLayout(m_bottomBar);
    bottom->setContentsMargins(24, 12, 24, 12);
    bottom->addStretch();
    bottom->addWidget(close);

    // A window too low for the controls and a few rows (a small screen) scrolls the page, and
    // the table then lies in it at its whole height: one scroll bar, never one inside another.
    auto *scroll = new PageScrollArea(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget(scroll);
    auto *top = new QWidget(page);
    top->setObjectName(QStringLiteral("historyTop"));
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(24, 24, 24, 20);
    topLayout->setSpacing(20);
    topLayout->addWidget(m_header);
    topLayout->addWidget(m_filterBar);

    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(top);
    pageLayout->addWidget(m_pages, 1);
    pageLayout->addWidget(m_bottomBar);
    scroll->setWidget(page);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    new ListInPage(m_pages, m_table, contentMinimumHeight);

    PromptHistoryManager *history = m_services.history;
    // New records can change the success rate, so the header is refreshed along with the shown
    // page.
    connect(history, &PromptHistoryManager::recordsChanged, this, [this] {
        updateContent();
        updateHeader();
    });
    connect(history, &PromptHistoryManager::isLoadingChanged, this, &PromptHistoryViewV2::updateContent);
    connect(history, &PromptHistoryManager::errorChanged, this, &PromptHistoryViewV2::updateContent);
    connect(history, &PromptHistoryManager::totalCountChanged, this, &PromptHistoryViewV2::updateHeader);

    connect(m_filterBar, &PromptHistoryFilterBar::applyRequested, this, &PromptHistoryViewV2::applyFilters);
    connect(m_filterBar, &PromptHistoryFilterBar::resetRequested, this, &PromptHistoryViewV2::resetFilters);
    connect(m_header, &PromptHistoryHeader::statisticsRequested, this, &PromptHistoryViewV2::openStatistics);
    connect(m_table, &PromptHistoryTableView::recordActivated, this, &PromptHistoryViewV2::showDetail);
    connect(m_table, &PromptHistoryTableView::removeRequested, this, &PromptHistoryViewV2::removeRecord);
    // The task's result is not awaited here; new rows arrive through the manager's recordsChanged
    // signal.
    connect(m_table, &PromptHistoryTableView::loadMoreRequested, this, [this] {
        launch(m_services.history->loadMore(), this);
    });
    connect(m_error, &ErrorView::retryClicked, this, [this] {
        launch(m_services.history->refresh(), this);
    });
    connect(close, &CompactButton::clicked, this, &PromptHistoryViewV2::closeRequested);
    auto *escape = new EscapeKeyHandler(this);
    connect(escape, &EscapeKeyHandler::escapePressed, this, [this] {
        // With the details open Escape closes them; otherwise the window stays as it is.
        if (isShowingDetail())
            closeDetail();
    });

    // The connections above fire only on later changes, so the page and header are brought up to
    // date once here.
    updateContent();
    updateHeader();
}

PromptHistoryViewV2::~PromptHistoryViewV2() = default;

QDateTime PromptHistoryViewV2::localNow() const
{
    return m_services.clock().toLocalTime();
}

QWidget *PromptHistoryViewV2::currentContent() const
{
    return m_pages->currentWidget();
}

void PromptHistoryViewV2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // only a show asked for by the program reloads the data.
    if (!event->spontaneous())
        refreshDataOnAppear();
}

void PromptHistoryViewV2::refreshDataOnAppear()
{
    PromptHistoryManager *history = m_services.history;
    // Runs loaded elsewhere (the clean-up at launch) are not this window's list.
    history->clearAllData();
    // The first page is the one the filter bar shows: the last seven days.
    applyFilters();
    // On failure distinctShortcuts yields nullopt, and the previous list of shortcuts is kept.
    launch(distinctShortcuts(history), this, [this](std::optional<QStringList> ids) {
        if (ids)
            m_availableShortcuts = *ids;
    });
}

void PromptHistoryViewV2::applyFilters()
{
    const PromptHistoryFilterState state = m_filterBar->state();
    // An invalid filter state is reported on the bar and nothing is loaded, so the current rows
    // stay.
    if (const auto refusal = state.refusal()) {
        m_filterBar->showRefusal(refusal);
        return;
    }
    m_filterBar->showRefusal(std::nullopt);
    const PromptHistoryFilters filters = state.filters(localNow());
    PromptHistoryManager *history = m_services.history;
    // A filter action always starts from the first page: with filters equal to the current
    // ones the service would continue from its cursor and append the next page instead.
    if (filters == history->currentFilters())
        launch(history->refresh(), this);
    else
        launch(history->loadHistory(filters), this);
}

void PromptHistoryViewV2::resetFilters()
{
    m_filterBar->setState(PromptHistoryFilterState::initial(localNow()));
    applyFilters();
}

void PromptHistoryViewV2::updateContent()
{
    const PromptHistoryManager *history = m_services.history;
    QWidget *shown = m_table;
    // Precedence: error first, then the table whenever any record is loaded, even while more are
    // loading; with no records, loading gives the loading view and idle gives the empty view. For
    // example, no error, zero records and isLoading true shows m_loading.
    if (history->error()) {
        m_error->setDescription(history->errorDescription().value_or(QStringLiteral("Unknown error")));
        shown = m_error;
    } else if (history->records().isEmpty()) {
        shown = history->isLoading() ? static_cast<QWidget *>(m_loading) : static_cast<QWidget *>(m_empty);
    }
    m_pages->setCurrentWidget(shown);
}

void PromptHistoryViewV2::updateHeader()
{
    const PromptHistoryManager *history = m_services.history;
    m_header->setTotal(history->totalCount());
    m_header->setSuccessRate(history->currentSuccessRate());
}

void PromptHistoryViewV2::removeRecord(const QString &id)
{
    PromptHistoryManager *history = m_services.history;
    // The run is looked up by id when the button is pressed, never by a row remembered earlier.
    const auto &records = history->records();
    // A linear search over the loaded records; an id no longer among them, such as one already
    // removed, does nothing.
    const auto it = std::find_if(records.begin(), records.end(), [&id](const PromptHistoryRecord &r) { return r.id == id; });
    if (it == records.end())
        return;
    launch(hideRun(history, *it, QPointer<QWidget>(this)), this);
}

void PromptHistoryViewV2::showDetail(const QString &recordId)
{
    const auto &records = m_services.history->records();
    const auto it = std::find_if(records.begin(), records.end(), [&recordId](const PromptHistoryRecord &r) { return r.id == recordId; });
    if (it == records.end())
        return;
    // The record is copied before closeDetail, so the new panel is built from a value that
    // outlives changes to the manager's list.
    m_selectedRecord = *it;
    // Removes any panel already open, so at most one panel exists; it also hides the scrim, which
    // is shown again below.
    closeDetail();
    if (!m_scrim) {
        m_scrim = new Scrim(this);
        m_scrim->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_detail = new PromptHistoryDetailView(*m_selectedRecord, m_services.pasteboard, m_services.detailReveal,
                                           m_services.copyConfirmation, this);
    connect(m_detail, &PromptHistoryDetailView::closeRequested, this, &PromptHistoryViewV2::closeDetail);
    m_detailShadow = new DropShadow(m_detail, ShadowSpec{QColor::fromRgbF(0, 0, 0, 0.2), 20, 0, 12, 12});
    // Geometry is set before showing, so the panel never appears at its default position; the
    // scrim is raised before the panel, so the panel ends up above it.
    placeDetail();
    m_scrim->show();
    m_scrim->raise();
    m_detail->show();
    m_detail->raise();
    // Keyboard focus moves into the panel; closeDetail hands it back to the table.
    m_detail->setFocus();
}

void PromptHistoryViewV2::closeDetail()
{
    if (m_scrim)
        m_scrim->hide();
    if (!m_detail)
        return;
    PromptHistoryDetailView *detail = m_detail;
    // The member is cleared before the panel goes, so isShowingDetail turns false at once and a
    // second call returns early.
    m_detail = nullptr;
    m_detailShadow = nullptr;
    detail->hide();
    // deleteLater rather than delete: this runs from the panel's own closeRequested signal, while
    // the panel is still emitting it.
    detail->deleteLater();
    m_table->setFocus();
}

void PromptHistoryViewV2::placeDetail()
{
    if (m_scrim)
        m_scrim->setGeometry(rect());
    if (!m_detail)
        return;
    // The panel keeps its size where the window allows and shrinks with a smaller window. It
    // stays below the window's title, which it would otherwise cut through.
    const QWidget *title = m_header->titleLabel();
    // The title's bottom edge in this widget's coordinates; with the title hidden it counts as 0,
    // so the top margin falls back to detailMargin.
    const int titleBottom = title->isVisible() ? title->mapTo(this, QPoint(0, title->height())).y() : 0;
    const QRect room = rect().adjusted(detailMargin, std::max(detailMargin, titleBottom + detailTitleGap), -detailMargin,
                                       -detailMargin);
    // Example: a 1000 x 700 view with the title ending at y 60 gives a room from (24, 72) to (975,
    // 675), 952 x 604; the panel takes its preferred size capped at those numbers, centred
    // horizontally in the whole view and vertically in the room.
    QRect frame(0, 0, std::min(PromptHistoryDetailView::preferredWidth, room.width()),
                std::min(PromptHistoryDetailView::preferredHeight, room.height()));
    frame.moveCenter(QPoint(rect().center().x(), room.center().y()));
    m_detail->setGeometry(frame);
}

void PromptHistoryViewV2::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The scrim and the panel are children of this view outside its layout, so they are refitted
    // by hand on each resize.
    placeDetail();
}

PromptHistoryStatsView *PromptHistoryViewV2::openStatistics()
{
    // At most one sheet: a press while it is open brings the existing one forward.
    if (m_stats) {
        m_stats->raise();
        m_stats->activateWindow();
        return m_stats;
    }
    m_stats = new PromptHistoryStatsView(m_services.history, this);
    m_stats->setAttribute(Qt::WA_DeleteOnClose);
    // A closed sheet is on its way out: the next press opens a fresh one that loads again.
    connect(m_stats, &QDialog::finished, this, [this] { m_stats = nullptr; });
    // open() shows the dialog window-modal and returns at once, so this method returns the sheet
    // while it is still showing.
    m_stats->open();
    return m_stats;
}

void PromptHistoryViewV2::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette pal = palette();
    p.fillRect(rect(), Palette::bg(pal));
    const QRect bottom = m_bottomBar->geometry();
    p.fillRect(bottom, Palette::surface(pal));
    p.fillRect(QRect(bottom.left(), bottom.top(), bottom.width(), 1), Palette::separator(pal));
}

} // namespace vantrel
