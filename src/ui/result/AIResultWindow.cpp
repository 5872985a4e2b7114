/*
 * A window that shows an AI answer and the follow-up conversation: a header with title, model and
 * close; a scrolling transcript of TranscriptEntry blocks; and an input area with the follow-up
 * field, send, Copy Response and Done. A ResultConversation holds the conversation's state. The
 * window follows its changed and turnAdded signals to add blocks, enable controls and place focus.
 * begin may run again on the same window for a new run. The conversation starts only once the
 * window has appeared, and announcements are gathered to the next event-loop turn.
 */
#include "ui/result/AIResultWindow.h"

#include "ui/result/FocusableTextField.h"
#include "ui/result/TranscriptEntry.h"

#include "app/RunOutcomeText.h"
#include "execution/PromptExecutionService.h"
#include "ui/ClipboardWriter.h"
#include "ui/Delay.h"
#include "ui/design/Announcement.h"
#include "ui/design/CompactButton.h"
#include "ui/design/IconButton.h"
#include "ui/design/LoadingOverlay.h"
#include "ui/design/Palette.h"
#include "ui/design/PrimaryButton.h"
#include "ui/design/ReadingArea.h"
#include "ui/design/Spacing.h"
#include "ui/design/TabOrder.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace vantrel {

namespace {
// The role label on the first answer's block. Later answers from turns are labelled "AI".
const QString firstAnswerRole = QStringLiteral("AI Response");
// Used both for the scroll animation's length and for how long scrollToEnd keeps following growth.
constexpr int scrollDurationMs = 300;
}

AIResultWindow::AIResultWindow(const AIResultWindowServices &services, const QString &title, const QString &initialContent,
                               const QString &modelName, const std::optional<QString> &requestId, CloseCallback onClose,
                               QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_onClose(std::move(onClose))
{
    m_header = buildHeader();

    m_scroll = new ReadingArea(QStringLiteral("Conversation"), this);
    m_scroll->setObjectName(QStringLiteral("transcript"));
    m_transcript = new QWidget(m_scroll);
    m_transcript->setAutoFillBackground(false);
    m_transcriptLayout = new QVBoxLayout(m_transcript);
    m_transcriptLayout->setContentsMargins(Spacing::cardPad, Spacing::cardPad, Spacing::cardPad, Spacing::cardPad);
    m_transcriptLayout->setSpacing(Spacing::cardPad);
    // This stretch stays the last item. Every entry is inserted before it, and the index
    // arithmetic in addEntry and showGenerating counts on it being there.
    m_transcriptLayout->addStretch(1);
    m_scroll->setWidget(m_transcript);
    m_scrolling = new QVariantAnimation(this);
    m_scrolling->setDuration(scrollDurationMs);
    m_scrolling->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_scrolling, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_scroll->verticalScrollBar()->setValue(value.toInt()); });
    // A new block grows the transcript once the layout has placed it: follow it there.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        // m_followEnd is true only during the window opened by scrollToEnd. Range changes at other
        // times, such as a resize, leave the scroll position where it is.
        if (!m_followEnd)
            return;
        QScrollBar *bar = m_scroll->verticalScrollBar();
        // The animation restarts from where the bar is now, so a second growth during a scroll
        // carries on to the new maximum instead of jumping.
        m_scrolling->stop();
        m_scrolling->setStartValue(bar->value());
        m_scrolling->setEndValue(maximum);
        m_scrolling->start();
    });

    m_inputArea = buildInputArea();
    m_announcement = new Announcement(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // One pixel between the bands: the hairlines are painted there.
    layout->setSpacing(1);
    layout->addWidget(m_header);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_inputArea);

    begin(title, initialContent, modelName, requestId);
}

AIResultWindow::~AIResultWindow() = default;

void AIResultWindow::begin(const QString &title, const QString &initialContent, const QString &modelName,
                           const std::optional<QString> &requestId)
{
    m_title = title;
    m_requestId = requestId;
    // A window that is already visible starts its conversation below. Otherwise the first
    // showEvent starts it.
    m_appeared = isVisible();
    m_titleLabel->setText(title);
    m_modelLabel->setText(QStringLiteral("Model: ") + modelName);

    // Deleting the previous conversation also drops its connections, so a former run's signals
    // cannot reach this window.
    delete m_conversation;
    m_conversation = new ResultConversation({ResultConversation::runOn(m_services.execution), m_services.conversations,
                                             m_services.downloadPage},
                                            modelName, initialContent, this);
    // changed is connected twice, and Qt calls the slots in connection order: controls are updated
    // first, then the generating block.
    connect(m_conversation, &ResultConversation::changed, this, &AIResultWindow::updateControls);
    connect(m_conversation, &ResultConversation::turnAdded, this, [this](const Turn &turn) {
        addEntry(turn);
        // A user turn only adds its block. Answer and error turns also move focus where allowed,
        // scroll, announce and emit conversationChanged.
        if (turn.role != Turn::Role::User) {
            focusAfterArrival();
            scrollToEnd();
            announce();
            Q_EMIT conversationChanged();
        }
    });
    connect(m_conversation, &ResultConversation::changed, this, &AIResultWindow::showGenerating);

    // This must come after the new conversation exists, because clearing the field emits
    // textChanged, and that calls updateControls, which reads m_conversation.
    m_input->clear();
    clearTranscript();
    rebuildFirstAnswer();

    // The overlay exists only with both a request id and a loading service. It is reused with the
    // new id when present, and removed when this run has no id.
    if (m_requestId && m_services.loading) {
        if (!m_overlay) {
            m_overlay = new LoadingOverlay(m_services.loading, *m_requestId, this);
            // Ends the loading state only: the run goes on, and its answer still arrives here.
            connect(m_overlay, &LoadingOverlay::cancelRequested, this, [this] {
                if (m_services.execution && m_requestId)
                    m_services.execution->cancelRequest(*m_requestId);
            });
        } else {
            m_overlay->setRequestId(*m_requestId);
        }
    } else if (m_overlay) {
        delete m_overlay;
        m_overlay = nullptr;
    }
    // Enables the controls for the new conversation even before it has started.
    updateControls();
    if (m_appeared) {
        m_conversation->start();
        placeFocus();
        announce();
    }
}

void AIResultWindow::end()
{
    m_conversation->end();
}

QWidget *AIResultWindow::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    auto *title = new TokenLabel(QString(), &Palette::textPrimary, TypeScale::headline(), header);
    title->setObjectName(QStringLiteral("title"));
    m_titleLabel = title;
    auto *model = new TokenLabel(QString(), &Palette::textSecondary, TypeScale::caption(), header);
    model->setObjectName(QStringLiteral("model"));
    m_modelLabel = model;
    auto *close = new IconButton("xmark"_sym, header);
    close->setToolTip(QStringLiteral("Close (Esc)"));
    close->setAccessibleName(QStringLiteral("Close"));
    m_close = close;
    // Close and Done only call the callback. The window does not close or hide itself.
    connect(close, &IconButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });

    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(title);
    titles->addWidget(model);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(Spacing::cardPad, Spacing::grid + 4, Spacing::grid + 4, Spacing::grid + 4);
    row->setSpacing(Spacing::grid);
    row->addLayout(titles, 1);
    row->addWidget(close, 0, Qt::AlignVCenter);
    return header;
}

QWidget *AIResultWindow::buildInputArea()
{
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("inputArea"));
    m_input = new FocusableTextField(area);
    m_input->setPlaceholderText(QStringLiteral("Continue the conversation..."));
    m_input->setAccessibleName(QStringLiteral("Follow-up message"));
    connect(m_input, &FocusableTextField::submitted, this, &AIResultWindow::send);
    connect(m_input, &QPlainTextEdit::textChanged, this, &AIResultWindow::updateControls);

    auto *send = new PrimaryButton(QString(), "arrow.up.circle.fill"_sym, area);
    send->setToolTip(QStringLiteral("Send (Return)"));
    send->setAccessibleName(QStringLiteral("Send"));
    // The send button is a square as tall as the field's minimum height, so the two line up at the
    // bottom.
    const int side = m_input->minimumSizeHint().height();
    send->setFixedSize(side, side);
    m_send = send;
    connect(send, &PrimaryButton::clicked, this, &AIResultWindow::send);

    auto *copy = new CompactButton(QStringLiteral("Copy Response"), "doc.on.doc"_sym, CompactButton::Kind::Bordered, area);
    m_copy = copy;
    connect(copy, &CompactButton::clicked, this, &AIResultWindow::copyResponse);
    auto *done = new CompactButton(QStringLiteral("Done"), CompactButton::Kind::Prominent, area);
    m_done = done;
    connect(done, &CompactButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });

    auto *inputRow = new QHBoxLayout;
    inputRow->setSpacing(Spacing::grid);
    inputRow->addWidget(m_input, 1, Qt::AlignBottom);
    inputRow->addWidget(send, 0, Qt::AlignBottom);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Spacing::grid);
    buttons->addWidget(copy);
    buttons->addStretch(1);
    buttons->addWidget(done);
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(Spacing::cardPad, Spacing::grid + 4, Spacing::cardPad, Spacing::grid + 4);
    layout->setSpacing(Spacing::grid + 4);
    layout->addLayout(inputRow);
    layout->addLayout(buttons);
    return area;
}

QList<TranscriptEntry *> AIResultWindow::entries() const
{
    QList<TranscriptEntry *> out;
    for (int i = 0; i < m_transcriptLayout->count(); ++i) {
        // The stretch item has no widget, so qobject_cast gets null and it is skipped.
        if (auto *entry = qobject_cast<TranscriptEntry *>(m_transcriptLayout->itemAt(i)->widget()))
            out << entry;
    }
    return out;
}

void AIResultWindow::clearTranscript()
{
    // Each deleted widget leaves the layout, and the stretch stays. The pointers below are reset
    // because they pointed to blocks deleted here.
    for (TranscriptEntry *entry : entries())
        delete entry;
    m_firstEntry = nullptr;
    m_generatingEntry = nullptr;
}

void AIResultWindow::rebuildFirstAnswer()
{
    // This is null on the first build and after clearTranscript, and deleting null does nothing.
    delete m_firstEntry;
    const QString answer = firstAnswer();
    switch (m_conversation->state()) {
    case ResultConversation::State::Waiting:
        // Waiting for the run: its answer is being written.
        m_firstEntry = new TranscriptEntry(TranscriptEntry::Kind::Generating, firstAnswerRole,
                                           ResultConversation::generatingText(), m_transcript);
        break;
    case ResultConversation::State::Failed:
        m_firstEntry = new TranscriptEntry(TranscriptEntry::Kind::Error, QStringLiteral("Error"), answer, m_transcript);
        // A failure that RunOutcomeText reads as needing an update also shows its text as a
        // markdown notice.
        if (RunOutcomeText::isUpdateRequired(answer, m_services.downloadPage))
            m_firstEntry->setNoticeMarkdown(answer);
        break;
    case ResultConversation::State::Answered:
        m_firstEntry = new TranscriptEntry(TranscriptEntry::Kind::Answer, firstAnswerRole, answer, m_transcript);
        break;
    }
    // Index 0 keeps the first answer above all follow-up blocks, whenever it is rebuilt.
    m_transcriptLayout->insertWidget(0, m_firstEntry);
    // The tab order is rebuilt from the layout order, so each block is a stop where it is drawn.
    TabOrder::followLayout(this);
}

void AIResultWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show counts. Later shows after a hide start nothing again.
    if (m_appeared)
        return;
    m_appeared = true;
    // An answer known when the window opens starts the conversation at once.
    m_conversation->start();
    updateControls();
    placeFocus();
    announce();
}

void AIResultWindow::showFirstAnswer(const QString &text, bool success)
{
    // When the conversation refuses the answer, nothing here changes and firstAnswerShown is not
    // emitted.
    if (!m_conversation->deliverFirstAnswer(text, success))
        return;
    rebuildFirstAnswer();
    updateControls();
    focusAfterArrival();
    // Before the window has appeared, showEvent will announce instead.
    if (m_appeared)
        announce();
    Q_EMIT firstAnswerShown();
}

void AIResultWindow::send()
{
    // The field is cleared only when the send is accepted, so refused text stays for the user to
    // change.
    if (m_conversation->send(m_input->toPlainText()))
        m_input->clear();
}

void AIResultWindow::addEntry(const Turn &turn)
{
    TranscriptEntry *entry = nullptr;
    switch (turn.role) {
    case Turn::Role::User:
        entry = new TranscriptEntry(TranscriptEntry::Kind::User, QStringLiteral("You"), turn.content, m_transcript);
        break;
    case Turn::Role::Answer:
        entry = new TranscriptEntry(TranscriptEntry::Kind::Answer, QStringLiteral("AI"), turn.content, m_transcript);
        break;
    case Turn::Role::Error:
        entry = new TranscriptEntry(TranscriptEntry::Kind::Error, QStringLiteral("Error"), turn.content, m_transcript);
        if (RunOutcomeText::isUpdateRequired(turn.content, m_services.downloadPage))
            entry->setNoticeMarkdown(turn.content);
        break;
    }
    // Before the generating block (when there is one) and the closing stretch.
    const int at = m_transcriptLayout->count() - 1 - (m_generatingEntry ? 1 : 0);
    m_transcriptLayout->insertWidget(at, entry);
    // Each message is a stop of its own, where it is drawn: between the ones before it and the
    // follow-up field.
    TabOrder::followLayout(this);
}

void AIResultWindow::showGenerating()
{
    const bool generating = m_conversation->isGenerating();
    if (generating && !m_generatingEntry) {
        m_generatingEntry = new TranscriptEntry(TranscriptEntry::Kind::Generating, QStringLiteral("AI"),
                                                ResultConversation::generatingText(), m_transcript);
        // count - 1 is just before the stretch, after every entry.
        m_transcriptLayout->insertWidget(m_transcriptLayout->count() - 1, m_generatingEntry);
        scrollToEnd();
    } else if (!generating && m_generatingEntry) {
        // Removed once generation ends. Any block the answer brings arrives through turnAdded.
        delete m_generatingEntry;
        m_generatingEntry = nullptr;
    }
}

void AIResultWindow::updateControls()
{
    const bool generating = m_conversation->isGenerating();
    // While a follow-up is answered the field waits with the focus it had: turned off, it would
    // pass the focus on to "Copy Response", and a reader would name a control the user never went to.
    m_input->setWaiting(generating);
    // While generating, the field stays enabled even if no follow-up is allowed, so it keeps its
    // focus, as the comment above explains.
    setAvailable(m_input, m_conversation->canFollowUp() || generating);
    m_input->setPlaceholderText(generating ? QStringLiteral("Continue the conversation...")
                                           : m_conversation->followUpPlaceholder());
    // The send button follows the field's current text, and textChanged calls this again on every
    // edit.
    setAvailable(m_send, m_conversation->canSend(m_input->toPlainText()));
    // The cast holds because buildInputArea creates m_send as a PrimaryButton.
    static_cast<PrimaryButton *>(m_send)->setSystemImage(generating ? "clock"_sym : "arrow.up.circle.fill"_sym);
    setAvailable(m_copy, m_conversation->canCopy());
}

void AIResultWindow::setAvailable(QWidget *control, bool available)
{
    if (!available && control->hasFocus()) {
        // Its place is taken first, while the control still holds the focus to hand over.
        QWidget *home = homeControl();
        // The focus is handed over only to an enabled home that is not the control being turned
        // off. Otherwise Qt moves focus on its own when the control is disabled.
        if (home != control && home->isEnabled()) {
            home->setFocus(Qt::OtherFocusReason);
            // Recorded so focusNow can tell focus the window placed from focus the user moved.
            m_focusPlaced = home;
        }
    }
    control->setEnabled(available);
}

QWidget *AIResultWindow::homeControl() const
{
    // ResultConversation decides the home: the follow-up field, or Done otherwise.
    if (m_conversation->focusHome() == ResultConversation::FocusHome::FollowUpField)
        return m_input;
    return m_done;
}

void AIResultWindow::placeFocus()
{
    // Inside the window only: the window itself takes the keyboard when the user clicks it.
    // Without a conversation to continue, the window's own way out holds the focus.
    QWidget *home = homeControl();
    // A disabled home cannot take focus, so the focus stays where it is.
    if (!home->isEnabled())
        return;
    home->setFocus(Qt::OtherFocusReason);
    m_focusPlaced = home;
}

void AIResultWindow::focusAfterArrival()
{
    // The conversation decides from where the focus is now whether the window may move it.
    if (m_conversation->focusOnArrival(focusNow()))
        placeFocus();
}

ResultConversation::FocusNow AIResultWindow::focusNow() const
{
    // The window's own focus, also while another application has the keyboard.
    QWidget *focus = window()->focusWidget();
    // Nowhere covers no focus, focus outside this window, focus on a hidden or disabled widget,
    // and focus inside the loading overlay.
    if (!focus || !isAncestorOf(focus) || !focus->isVisibleTo(this) || !focus->isEnabled()
        || (m_overlay && m_overlay->isAncestorOf(focus)))
        return ResultConversation::FocusNow::Nowhere;
    if (focus == m_focusPlaced)
        return ResultConversation::FocusNow::WhereTheWindowPutIt;
    return ResultConversation::FocusNow::WhereTheUserWent;
}

void AIResultWindow::announce()
{
    // Said on the next turn, once for all that happened in this one, as things then stand: a
    // window whose answer is there by the time it is on screen says the answer only, never
    // that it is being written first.
    if (m_announcing)
        return;
    // Any further calls in this turn return above, so only one message is queued.
    m_announcing = true;
    QTimer::singleShot(0, this, [this] {
        m_announcing = false;
        // A window hidden by then says nothing, but the flag is already reset for later calls.
        if (!isVisible())
            return;
        // The text is read from the conversation when the timer fires, not when announce was
        // called.
        m_announcement->say(m_conversation->announcement(m_title));
    });
}

void AIResultWindow::scrollToEnd()
{
    // The range grows once the layout has placed the new block (a wrapped text may take a
    // second pass): every growth within the scroll's duration follows it to the end.
    m_followEnd = true;
    // Each call stops and discards the pending delay, so the follow window lasts scrollDurationMs
    // from the latest call.
    if (m_followEndTimer) {
        m_followEndTimer->stop();
        m_followEndTimer->deleteLater();
    }
    m_followEndTimer = Delay::after(std::chrono::milliseconds(scrollDurationMs), this, [this] {
        m_followEnd = false;
        m_followEndTimer = nullptr;
    });
}

QString AIResultWindow::getAllContent() const
{
    return m_conversation->transcriptText();
}

void AIResultWindow::copyResponse()
{
    // The guard also covers calls that do not come through the button.
    if (!m_conversation->canCopy())
        return;
    ClipboardWriter(m_services.pasteboard).writeText(getAllContent());
}

void AIResultWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette pal = palette();
    // The background is painted once, and the header and input area get the surface colour over
    // it.
    p.fillRect(rect(), Palette::bg(pal));
    p.fillRect(m_header->geometry(), Palette::surface(pal));
    p.fillRect(m_inputArea->geometry(), Palette::surface(pal));
    const QColor hairline = Palette::over(Palette::separator(pal), Palette::bg(pal));
    // The hairlines fill the 1-pixel gaps left by the layout spacing: the row just below the
    // header and the row just above the input area.
    p.fillRect(QRect(0, m_header->geometry().bottom() + 1, width(), 1), hairline);
    p.fillRect(QRect(0, m_inputArea->geometry().top() - 1, width(), 1), hairline);
}

} // namespace vantrel
