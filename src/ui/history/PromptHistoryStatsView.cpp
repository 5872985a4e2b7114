/*
 * Runs the statistics dialog. Its pages sit in a PageStack: loading, error, empty, and a content
 * page built afresh from each successful answer. loadStats starts an asynchronous fetch whose
 * answer is either the statistics or an error text. The callback sets m_isLoading, m_errorText and
 * m_stats, and showState then picks the page from those fields through state(). The first fetch
 * waits for the first showEvent, and the error page's retry calls loadStats again.
 */
#include "ui/history/PromptHistoryStatsView.h"
#include "ui/design/FocusRing.h"
#include "ui/design/ReadingArea.h"

#include "ui/history/ErrorView.h"
#include "ui/history/InsightRow.h"
#include "ui/history/LoadingView.h"
#include "ui/history/PercentFormat.h"
#include "ui/history/StatCard.h"
#include "ui/history/StatusRow.h"

#include "ui/design/CompactButton.h"
#include "ui/design/PageStack.h"
#include "ui/design/Palette.h"
#include "ui/design/ScreenFit.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include "core/Error.h"
#include "core/Launch.h"
#include "history/PromptHistoryError.h"
#include "history/PromptHistoryManager.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <variant>

namespace vantrel {

namespace {
// Makes a bold heading over a vertical layout and hands that layout back through `body`, so the
// caller adds rows under the heading. The returned widget is what goes into the page.
QWidget *section(const QString &heading, QWidget *parent, QVBoxLayout **body)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new TokenLabel(heading, &Palette::textPrimary, TypeScale::weighted(TypeScale::title(), QFont::Bold), box));
    *body = layout;
    return box;
}

// The statistics, or the description of why there are none.
QCoro::Task<std::variant<PromptHistoryStats, QString>> fetchStatistics(PromptHistoryManager *history)
{
    // An exception of any type from getStatistics becomes the text errorText gives. The caller
    // gets one variant back and never an exception.
    try {
        co_return co_await history->getStatistics();
    } catch (...) {
        co_return errorText(std::current_exception());
    }
}

QString creditsText(double credits)
{
    // Always two decimals: 3.5 shows "3.50" and 0 shows "0.00".
    return QString::asprintf("%.2f", credits);
}
}

PromptHistoryStatsView::PromptHistoryStatsView(PromptHistoryManager *history, QWidget *parent)
    : QDialog(parent)
    , m_history(history)
    , m_pages(new PageStack(this))
    , m_loadingView(new LoadingView(QStringLiteral("Loading statistics..."), m_pages))
    , m_error(new ErrorView(QStringLiteral("Error Loading Statistics"), m_pages))
    , m_emptyView(new TokenLabel(QStringLiteral("No statistics available"), &Palette::textSecondary, TypeScale::body(), m_pages))
{
    setWindowTitle(QStringLiteral("Prompt History Statistics"));
    // Window-modal: the dialog blocks its parent window while it is open.
    setWindowModality(Qt::WindowModal);
    setMaximumSize(600, 500);
    ScreenFit::apply(this, {600, 500}, {600, 500});
    ScreenFit::hangFromOwner(this);
    // The empty page is stored as a plain QWidget; the cast treats it as a QLabel so its text can
    // be centred.
    static_cast<QLabel *>(m_emptyView)->setAlignment(Qt::AlignCenter);
    // The sheet opens with the focus on its content, not on "Done" with a focus ring.
    m_pages->setFocusPolicy(Qt::StrongFocus);
    // While the figures load, the page itself holds the focus: it is read as what it will show.
    m_pages->setAccessibleName(QStringLiteral("Statistics"));
    FocusRing::attach(m_pages);
    m_pages->addWidget(m_loadingView);
    m_pages->addWidget(m_error);
    m_pages->addWidget(m_emptyView);
    // Retry runs loadStats, which clears the error and shows the loading page before asking again.
    connect(m_error, &ErrorView::retryClicked, this, &PromptHistoryStatsView::loadStats);

    auto *done = new CompactButton(QStringLiteral("Done"), CompactButton::Kind::Prominent, this);
    connect(done, &CompactButton::clicked, this, &QDialog::accept);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(20, 16, 20, 0);
    bar->addWidget(new TokenLabel(QStringLiteral("Prompt History Statistics"), &Palette::textPrimary,
                                  TypeScale::weighted(TypeScale::title3(), QFont::DemiBold), this));
    bar->addStretch();
    bar->addWidget(done);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addLayout(bar);
    layout->addWidget(m_pages, 1);
    m_pages->setFocus();
    // At construction nothing is loading, there is no error and there are no statistics, so the
    // empty page shows until the first load starts.
    showState();
}

void PromptHistoryStatsView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_loadedOnce limits the automatic fetch to the first show; later refreshes come only through
    // loadStats.
    if (!m_loadedOnce) {
        m_loadedOnce = true;
        loadStats();
    }
}

void PromptHistoryStatsView::loadStats()
{
    m_isLoading = true;
    // Without this reset, a success after a failure would still show the error page, since state()
    // ranks an error above statistics.
    m_errorText.reset();
    showState();
    launch(fetchStatistics(m_history), this, [this](std::variant<PromptHistoryStats, QString> outcome) {
        m_isLoading = false;
        // On failure m_stats keeps its old value, but state() puts Error ahead of it, so the error
        // page shows.
        if (const QString *failure = std::get_if<QString>(&outcome)) {
            m_errorText = *failure;
            showState();
            return;
        }
        m_stats = std::get<PromptHistoryStats>(outcome);
        if (m_contentView) {
            // deleteLater defers the old page's deletion to the event loop instead of destroying
            // it in the middle of this callback.
            m_pages->removeWidget(m_contentView);
            m_contentView->deleteLater();
        }
        // A new page is built for every answer rather than the old one being updated.
        m_contentView = buildContent(*m_stats);
        m_pages->addWidget(m_contentView);
        showState();
    });
}

PromptHistoryStatsView::State PromptHistoryStatsView::state() const
{
    // The order of checks decides the page: loading beats error, error beats no statistics, and
    // Content needs statistics with no error.
    if (m_isLoading)
        return State::Loading;
    if (m_errorText)
        return State::Error;
    if (!m_stats)
        return State::Empty;
    return State::Content;
}

void PromptHistoryStatsView::showState()
{
    switch (state()) {
    case State::Loading: m_pages->setCurrentWidget(m_loadingView); break;
    case State::Error:
        // The description is set each time the error page shows, so a retry that fails again shows
        // the newest text.
        m_error->setDescription(*m_errorText);
        m_pages->setCurrentWidget(m_error);
        break;
    case State::Empty: m_pages->setCurrentWidget(m_emptyView); break;
    case State::Content: m_pages->setCurrentWidget(m_contentView); break;
    }
    // The focus on the page is the focus of its scrolling content, which the keys then scroll.
    m_pages->setFocusProxy(state() == State::Content ? m_contentView : nullptr);
}

QString PromptHistoryStatsView::summarySentence(const PromptHistoryStats &stats)
{
    // The clamp fits the count into the int that %n takes. Negative counts show as 0, and counts
    // past INT_MAX show as INT_MAX.
    const int total = int(std::clamp<qint64>(stats.totalRecords, 0, std::numeric_limits<int>::max()));
    // tr picks the singular or plural wording from `total` through %n; %1 is the whole-number part
    // from PercentFormat.
    return tr("You've executed %n prompts with a %1% success rate.", nullptr, total)
        .arg(PercentFormat::wholePart(stats.successRate()));
}

std::optional<QString> PromptHistoryStatsView::creditsLine(const PromptHistoryStats &stats)
{
    // Written as !(x > 0), so zero, negative values and NaN all give no credits line.
    if (!(stats.totalCreditsUsed > 0))
        return std::nullopt;
    return QStringLiteral("Total credits used: ") + creditsText(stats.totalCreditsUsed);
}

QWidget *PromptHistoryStatsView::buildContent(const PromptHistoryStats &stats)
{
    // The page is a ReadingArea that scrolls `body`; setWidget below hands the body to it.
    auto *scroll = new ReadingArea(QStringLiteral("Statistics"), m_pages);
    auto *body = new QWidget(scroll);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(20, 12, 20, 20);
    layout->setSpacing(24);

    QVBoxLayout *overviewBody = nullptr;
    layout->addWidget(section(QStringLiteral("Overview"), body, &overviewBody));
    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    cards->addWidget(new StatCard(QStringLiteral("Total Records"), QString::number(stats.totalRecords), "list.clipboard.fill"_sym,
                                  &Palette::blue, StatCard::Style::Sheet, body));
    cards->addWidget(new StatCard(QStringLiteral("Success Rate"), PercentFormat::text(stats.successRate()),
                                  "checkmark.circle.fill"_sym, &Palette::green, StatCard::Style::Sheet, body));
    cards->addWidget(new StatCard(QStringLiteral("Total Credits Used"), creditsText(stats.totalCreditsUsed), "creditcard.fill"_sym,
                                  &Palette::purple, StatCard::Style::Sheet, body));
    overviewBody->addLayout(cards);

    QVBoxLayout *statusBody = nullptr;
    layout->addWidget(section(QStringLiteral("Status Breakdown"), body, &statusBody));
    // Each status row gets its own count and the total, both from the same statistics.
    statusBody->addWidget(new StatusRow(PromptStatus::Success, stats.successCount, stats.totalRecords, body));
    statusBody->addWidget(new StatusRow(PromptStatus::Error, stats.errorCount, stats.totalRecords, body));
    statusBody->addWidget(new StatusRow(PromptStatus::Canceled, stats.canceledCount, stats.totalRecords, body));

    QVBoxLayout *insightBody = nullptr;
    layout->addWidget(section(QStringLiteral("Usage Insights"), body, &insightBody));
    // A missing model or shortcut shows as "N/A".
    insightBody->addWidget(new InsightRow(QStringLiteral("Most Used Model"), stats.mostUsedModel.value_or(QStringLiteral("N/A")),
                                          "cpu.fill"_sym, &Palette::blue, body));
    insightBody->addWidget(new InsightRow(QStringLiteral("Most Used Shortcut"),
                                          stats.mostUsedShortcut.value_or(QStringLiteral("N/A")), "command.fill"_sym,
                                          &Palette::green, body));

    QVBoxLayout *summaryBody = nullptr;
    layout->addWidget(section(QStringLiteral("Usage Summary"), body, &summaryBody));
    auto *sentence = new TokenLabel(summarySentence(stats), &Palette::textPrimary, TypeScale::body(), body);
    // The object names let the summary and credits labels be found by name.
    sentence->setObjectName(QStringLiteral("summarySentence"));
    sentence->setWordWrap(true);
    summaryBody->addWidget(sentence);
    if (const auto credits = creditsLine(stats)) {
        auto *line = new TokenLabel(*credits, &Palette::textSecondary, TypeScale::body(), body);
        line->setObjectName(QStringLiteral("creditsLine"));
        summaryBody->addWidget(line);
    }
    // The final stretch keeps the sections packed at the top when the sheet is taller than its
    // content.
    layout->addStretch(1);
    scroll->setWidget(body);
    // The body does not fill its own background, so the scroll area's background shows through.
    body->setAutoFillBackground(false);
    return scroll;
}

} // namespace vantrel
