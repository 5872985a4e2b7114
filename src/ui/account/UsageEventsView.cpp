/*
 * Runs a window-modal dialog that lists the usage events of one shortcut. It switches among four
 * pages in a PageStack (loading, error, empty, list), whose indexes 0 to 3 follow the order they
 * are added and match the switch in setState. The first non-spontaneous show starts a load: a
 * coroutine that pages through the account's usage log, keeps the events whose shortcut id matches
 * and appends rows for them. A generation counter lets a newer load discard the results of an
 * older one that is still waiting. m_offset, m_hasMore and m_running carry the paging state from
 * one load to the next for Load More.
 */
#include "ui/account/UsageEventsView.h"
#include "ui/design/ReadingArea.h"

#include "core/AppError.h"
#include "core/Console.h"
#include "core/Error.h"
#include "core/Launch.h"
#include "core/Log.h"
#include "core/Result.h"
#include "ui/account/SymbolView.h"
#include "ui/account/UsageEventRow.h"
#include "ui/design/CompactButton.h"
#include "ui/design/IconButton.h"
#include "ui/design/PageStack.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/ScreenFit.h"
#include "ui/design/Spinner.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vantrel {

namespace {
// Builds one state page: items in a column with 80 px side margins, a stretch of 1 above and 2
// below, so the group sits above the vertical centre. Items are reparented to the page, which is
// why callers may create them without a parent.
QWidget *statePage(QWidget *parent, const QList<QWidget *> &items, int spacing)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(80, 0, 80, 0);
    layout->setSpacing(spacing);
    layout->addStretch(1);
    for (QWidget *item : items) {
        item->setParent(page);
        // Texts take the whole width (centred, wrapped); symbols and buttons their own size.
        if (qobject_cast<QLabel *>(item))
            layout->addWidget(item);
        else
            layout->addWidget(item, 0, Qt::AlignHCenter);
    }
    layout->addStretch(2);
    return page;
}

TokenLabel *centred(TokenLabel *label)
{
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// The list's rows on one surface, a hairline between them.
class RowList : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        p.fillPath(RoundedShape::path(box, 12), Palette::surface(palette()));
        p.setPen(QPen(Palette::separator(palette()), 1));
        p.drawPath(RoundedShape::innerStroke(box, 12));
        // Rows come back in child order, which is the order appendRows added them, so each line
        // falls under one row and none follows the last.
        const QList<UsageEventRow *> rows = findChildren<UsageEventRow *>(Qt::FindDirectChildrenOnly);
        for (int i = 0; i + 1 < rows.size(); ++i) {
            // At the row's last pixel row plus 0.5, the 1 px antialiased line covers exactly that
            // pixel row instead of blurring across two; it is inset 16 px from each side.
            const qreal y = rows[i]->geometry().bottom() + 0.5;
            p.drawLine(QPointF(16, y), QPointF(width() - 16, y));
        }
    }
};
}

UsageEventsView::UsageEventsView(UsageEventsClient *client, const Shortcut &shortcut, QWidget *parent)
    : QDialog(parent)
    , m_client(client)
    , m_shortcut(shortcut)
    , m_title(new TokenLabel(QString(), &Palette::textPrimary, TypeScale::weighted(TypeScale::title(), QFont::DemiBold), this))
    , m_count(new TokenLabel(QString(), &Palette::textSecondary, TypeScale::caption(), this))
    , m_close(new IconButton("xmark.circle.fill"_sym, this))
    , m_pages(new PageStack(this))
    , m_errorText(centred(new TokenLabel(QString(), &Palette::textSecondary, TypeScale::body(), nullptr)))
    , m_retry(new CompactButton(QStringLiteral("Retry"), "arrow.clockwise"_sym, CompactButton::Kind::Prominent, nullptr))
    , m_list(new RowList)
    , m_rowsLayout(new QVBoxLayout(m_list))
    , m_loadMore(new CompactButton(QStringLiteral("Load More"), CompactButton::Kind::Bordered, nullptr))
    , m_loadMoreError(centred(new TokenLabel(QString(), &Palette::danger, TypeScale::caption(), nullptr)))
{
    setWindowTitle(QStringLiteral("Usage Logs"));
    setWindowModality(Qt::WindowModal);
    ScreenFit::apply(this, {720, 560}, {960, 720});
    ScreenFit::hangFromOwner(this);
    m_title->setText(QStringLiteral("Usage Logs for ") + shortcut.name);
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    connect(m_close, &IconButton::clicked, this, &QDialog::close);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(m_title);
    titles->addWidget(m_count);
    auto *header = new QHBoxLayout;
    header->addLayout(titles, 1);
    header->addWidget(m_close, 0, Qt::AlignTop);

    auto *loadingSpinner = new Spinner(40);
    loadingSpinner->setLineWidth(3);
    // Pages are added in the order loading, error, empty, list; setState refers to them by these
    // indexes 0 to 3.
    m_pages->addWidget(statePage(m_pages, {loadingSpinner, centred(new TokenLabel(QStringLiteral("Loading usage events..."),
                                                                                 &Palette::textSecondary, TypeScale::title(), nullptr))},
                                 28));
    m_pages->addWidget(statePage(m_pages,
                                 {new SymbolView("exclamationmark.triangle"_sym, &Palette::orange, 64, nullptr),
                                  centred(new TokenLabel(QStringLiteral("Error loading usage events"), &Palette::textSecondary,
                                                         TypeScale::title(), nullptr)),
                                  m_errorText, m_retry},
                                 20));
    m_pages->addWidget(statePage(m_pages,
                                 {new SymbolView("list.bullet.clipboard"_sym, &Palette::textSecondary, 48, nullptr),
                                  centred(new TokenLabel(QStringLiteral("No usage events yet"), &Palette::textSecondary,
                                                         TypeScale::headline(), nullptr)),
                                  centred(new TokenLabel(QStringLiteral("Use this shortcut to see usage events here"),
                                                         &Palette::textSecondary, TypeScale::caption(), nullptr))},
                                 14));

    // Zero spacing makes the rows touch, so each hairline RowList draws sits at a row's bottom
    // edge.
    m_rowsLayout->setContentsMargins(0, 4, 0, 4);
    m_rowsLayout->setSpacing(0);
    auto *listPage = new QWidget;
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(16);
    listLayout->addWidget(m_list);
    listLayout->addWidget(m_loadMore, 0, Qt::AlignHCenter);
    listLayout->addWidget(m_loadMoreError);
    m_loadMoreError->hide();
    listLayout->addStretch(1);
    // The entries are read, not operated: the list takes the focus to be scrolled with the keys.
    auto *scroll = new ReadingArea(QStringLiteral("Usage events"), m_pages);
    scroll->setWidget(listPage);
    listPage->setAutoFillBackground(false);
    m_pages->addWidget(scroll);

    connect(m_retry, &CompactButton::clicked, this, &UsageEventsView::reload);
    connect(m_loadMore, &CompactButton::clicked, this, &UsageEventsView::loadMore);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 36, 40, 28);
    layout->setSpacing(24);
    layout->addLayout(header);
    layout->addWidget(m_pages, 1);
    setState(State::Loading);
}

QString UsageEventsView::title() const { return m_title->text(); }
QString UsageEventsView::countText() const { return m_count->text(); }

QString UsageEventsView::loadMoreErrorText() const { return m_loadMoreError->isHidden() ? QString() : m_loadMoreError->text(); }

QList<UsageEventRow *> UsageEventsView::rows() const
{
    return m_list->findChildren<UsageEventRow *>(Qt::FindDirectChildrenOnly);
}

void UsageEventsView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs once: later shows, and shows caused by the window system, do not reload.
    if (m_appeared || event->spontaneous())
        return;
    m_appeared = true;
    reload();
}

void UsageEventsView::reload()
{
    // Always starts a fresh load from offset 0; the generation bump inside load makes any load
    // still running drop its results.
    launch(load(true), this);
}

void UsageEventsView::loadMore()
{
    // Ignored while a load runs or when the log has no more pages, so clicks cannot start
    // overlapping page reads.
    if (m_running || !m_hasMore)
        return;
    launch(load(false), this);
}

QString UsageEventsView::failureText(const std::exception_ptr &error)
{
    // Rethrows the stored exception to tell AppError kinds apart from anything else; Unauthorized
    // gets a fixed sign-in hint without the backend's message.
    try {
        std::rethrow_exception(error);
    } catch (const AppError &e) {
        switch (e.kind()) {
        case AppError::Kind::BackendError:
            return QStringLiteral("Server error: ") + e.message();
        case AppError::Kind::AuthenticationFailed:
            return QStringLiteral("Authentication failed: ") + e.message();
        case AppError::Kind::Unauthorized:
            return QStringLiteral("Please sign in to view usage events");
        default:
            return QStringLiteral("Failed to load usage events: ") + e.errorDescription();
        }
    } catch (...) {
        return QStringLiteral("Failed to load usage events: ") + errorText(std::current_exception());
    }
}

QCoro::Task<void> UsageEventsView::load(bool fromStart)
{
    // self turns null if the dialog is destroyed while a request is awaited, and the generation
    // taken here is compared after each wait.
    QPointer<UsageEventsView> self(this);
    const quint64 generation = ++m_generation;
    m_running = true;
    m_errorMessage.clear();
    m_loadMoreError->hide();
    if (fromStart)
        setState(State::Loading);
    m_loadMore->setEnabled(false);
    Console::line(QStringLiteral("UsageEventsView: Loading usage events for shortcut ID: ") + m_shortcut.id);
    Console::line(QStringLiteral("UsageEventsView: Shortcut name: ") + Log::priv(m_shortcut.name));

    // The log lists the account's events; this sheet shows its own shortcut's. Pages are read
    // until a page's worth of them is found, the log ends, or the pages of one load are spent.
    const QString shortcutId = m_shortcut.id;
    qint64 offset = fromStart ? 0 : m_offset;
    QList<UsageEventsClient::UsageEvent> found;
    bool more = true;
    std::exception_ptr failure;
    // Example: if the first page holds few matching events, a second read follows at the advanced
    // offset. Reading stops once pageSize matches are found, the log reports no more, or
    // pagesPerLoad pages are spent. found can end with more than pageSize events, because every
    // match on a page is kept.
    for (int page = 0; page < pagesPerLoad && more && found.size() < pageSize; ++page) {
        // Copied into a local QPointer on each turn, so a client deleted between pages is seen as
        // null and reported as a failure.
        QPointer<UsageEventsClient> client = m_client;
        if (!client) {
            failure = std::make_exception_ptr(AppError::invalidState(QStringLiteral("The usage log is not available")));
            break;
        }
        try {
            // A named local: g++ 12 may destroy a temporary inside a co_await expression twice.
            const std::function<void(Completion<UsageEventsClient::UsageEventsResponse>)> request =
                [client, offset](Completion<UsageEventsClient::UsageEventsResponse> done) {
                    if (client)
                        client->getUsageEvents(pageSize, offset, std::move(done));
                };
            const auto response = co_await awaitCompletion<UsageEventsClient::UsageEventsResponse>(request);
            // A reload started during the wait, or the dialog being destroyed, abandons this load
            // without touching any state.
            if (!self || generation != self->m_generation)
                co_return;
            for (const auto &event : response.events)
                if (event.shortcut_id && *event.shortcut_id == shortcutId)
                    found.append(event);
            // The offset advances by every event read, matched or not, so the next Load More
            // resumes right after the last event seen.
            offset += response.events.size();
            // An empty page ends the paging even while has_more is true, so the loop cannot keep
            // asking for the same offset.
            more = response.has_more && !response.events.isEmpty();
        } catch (...) {
            failure = std::current_exception();
            break;
        }
    }
    // Checked again here because a failed wait breaks out of the loop and skips the check inside
    // it.
    if (!self || generation != self->m_generation)
        co_return;
    // Cleared before setState, so setState enables Load More again.
    m_running = false;
    if (failure) {
        const QString message = failureText(failure);
        Console::line(QStringLiteral("UsageEventsView: Failed to load usage events: ") + message);
        // A failed Load More keeps the listed events and shows the message under the button; a
        // first load or a reload goes to the error page instead.
        if (!fromStart && !m_events.isEmpty()) {
            // The events already listed stay; only the next page is missing.
            m_loadMoreError->setText(message);
            m_loadMoreError->show();
            setState(State::List);
            Q_EMIT loadFinished();
            co_return;
        }
        m_errorMessage = message;
        setState(State::Error);
        Q_EMIT loadFinished();
        co_return;
    }
    Console::line(QStringLiteral("UsageEventsView: Successfully loaded %1 usage events").arg(found.size()));
    if (fromStart) {
        m_events.clear();
        // Deleting the row widgets also removes them from m_rowsLayout and from RowList's
        // children.
        qDeleteAll(rows());
    }
    m_events += found;
    // m_offset is stored only on success, so a failed Load More retries from the same place.
    m_offset = offset;
    m_hasMore = more;
    appendRows(found);
    // Empty only when nothing is listed at all; a Load More that finds no match leaves the list
    // page shown.
    setState(m_events.isEmpty() ? State::Empty : State::List);
    Q_EMIT loadFinished();
}

void UsageEventsView::appendRows(const QList<UsageEventsClient::UsageEvent> &events)
{
    // Parented to m_list so they are its direct children, which is what rows() and RowList's
    // hairlines look for.
    for (const auto &event : events)
        m_rowsLayout->addWidget(new UsageEventRow(event, m_list));
}

void UsageEventsView::setState(State state)
{
    m_state = state;
    // Counts every listed event; the int cast feeds tr's %n plural form.
    m_count->setText(tr("%n entries", nullptr, int(m_events.size())));
    // The error page lists nothing, so it counts nothing either.
    m_count->setVisible(state != State::Error);
    m_errorText->setText(m_errorMessage);
    // Load More is shown whenever the log has more pages and is disabled while a load runs.
    m_loadMore->setVisible(m_hasMore);
    m_loadMore->setEnabled(!m_running);
    switch (state) {
    case State::Loading:
        m_pages->setCurrentIndex(0);
        break;
    case State::Error:
        m_pages->setCurrentIndex(1);
        break;
    case State::Empty:
        m_pages->setCurrentIndex(2);
        break;
    case State::List:
        m_pages->setCurrentIndex(3);
        break;
    }
    // Repaints the hairlines, which depend on the current rows.
    m_list->update();
}

} // namespace vantrel
