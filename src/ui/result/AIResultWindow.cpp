#include "ui/result/AIResultWindow.h"
#include "ui/design/FocusRing.h"

#include "ui/result/FocusableTextField.h"
#include "ui/result/TranscriptEntry.h"

#include "app/RunOutcomeText.h"
#include "core/Console.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "execution/ConversationContextManager.h"
#include "execution/ExecutionText.h"
#include "execution/PromptExecutionService.h"
#include "ui/ClipboardWriter.h"
#include "ui/Delay.h"
#include "ui/design/CompactButton.h"
#include "ui/design/IconButton.h"
#include "ui/design/LoadingOverlay.h"
#include "ui/design/Palette.h"
#include "ui/design/PrimaryButton.h"
#include "ui/design/Spacing.h"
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
#include <QVariantMap>

namespace vantrel {

namespace {
const QString firstAnswerRole = QStringLiteral("AI Response");
const QString generatingText = QStringLiteral("Generating response...");
constexpr int scrollDurationMs = 300;
}

AIResultWindow::AIResultWindow(const AIResultWindowServices &services, const QString &title, const QString &initialContent,
                               const QString &modelName, const std::optional<QString> &requestId, CloseCallback onClose,
                               QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_title(title)
    , m_initialContent(initialContent)
    , m_modelName(modelName)
    , m_requestId(requestId)
    , m_onClose(std::move(onClose))
{
    m_header = buildHeader();

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("transcript"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // The transcript takes the focus to be scrolled with the keys, and shows it.
    FocusRing::attach(m_scroll);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_transcript = new QWidget(m_scroll);
    m_transcript->setAutoFillBackground(false);
    m_transcriptLayout = new QVBoxLayout(m_transcript);
    m_transcriptLayout->setContentsMargins(Spacing::cardPad, Spacing::cardPad, Spacing::cardPad, Spacing::cardPad);
    m_transcriptLayout->setSpacing(Spacing::cardPad);
    m_transcriptLayout->addStretch(1);
    m_scroll->setWidget(m_transcript);
    m_scrolling = new QVariantAnimation(this);
    m_scrolling->setDuration(scrollDurationMs);
    m_scrolling->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_scrolling, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_scroll->verticalScrollBar()->setValue(value.toInt()); });
    // A new block grows the transcript once the layout has placed it: follow it there.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (!m_followEnd)
            return;
        QScrollBar *bar = m_scroll->verticalScrollBar();
        m_scrolling->stop();
        m_scrolling->setStartValue(bar->value());
        m_scrolling->setEndValue(maximum);
        m_scrolling->start();
    });

    m_inputArea = buildInputArea();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // One pixel between the bands: the hairlines are painted there.
    layout->setSpacing(1);
    layout->addWidget(m_header);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_inputArea);

    rebuildFirstAnswer();

    if (m_requestId && m_services.loading) {
        m_overlay = new LoadingOverlay(m_services.loading, *m_requestId, this);
        // Ends the loading state only: the run goes on, and its answer still arrives here.
        connect(m_overlay, &LoadingOverlay::cancelRequested, this, [this] {
            if (m_services.execution && m_requestId)
                m_services.execution->cancelRequest(*m_requestId);
        });
    }
    if (m_services.notifications) {
        m_services.notifications->observe(Notifications::AIResultUpdated, this,
                                          [this](const Notification &n) { resultUpdated(n); });
    }
    updateControls();
}

AIResultWindow::~AIResultWindow()
{
    if (m_services.notifications)
        m_services.notifications->removeObserver(this);
    if (!m_conversationId.isEmpty() && m_services.conversations)
        m_services.conversations->removeConversation(m_conversationId);
}

QWidget *AIResultWindow::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    auto *title = new TokenLabel(m_title, &Palette::textPrimary, TypeScale::headline(), header);
    title->setObjectName(QStringLiteral("title"));
    auto *model = new TokenLabel(QStringLiteral("Model: ") + m_modelName, &Palette::textSecondary, TypeScale::caption(), header);
    model->setObjectName(QStringLiteral("model"));
    auto *close = new IconButton("xmark"_sym, header);
    close->setToolTip(QStringLiteral("Close (Esc)"));
    close->setAccessibleName(QStringLiteral("Close"));
    m_close = close;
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

QString AIResultWindow::firstAnswer() const
{
    return m_currentContent.isEmpty() ? m_initialContent : m_currentContent;
}

QList<TranscriptEntry *> AIResultWindow::entries() const
{
    QList<TranscriptEntry *> out;
    for (int i = 0; i < m_transcriptLayout->count(); ++i) {
        if (auto *entry = qobject_cast<TranscriptEntry *>(m_transcriptLayout->itemAt(i)->widget()))
            out << entry;
    }
    return out;
}

void AIResultWindow::rebuildFirstAnswer()
{
    delete m_firstEntry;
    const QString answer = firstAnswer();
    if (answer.isEmpty()) {
        // Waiting for the run: its answer is being written.
        m_firstEntry = new TranscriptEntry(TranscriptEntry::Kind::Generating, firstAnswerRole, generatingText, m_transcript);
    } else if (m_firstRunFailed) {
        m_firstEntry = new TranscriptEntry(TranscriptEntry::Kind::Error, QStringLiteral("Error"), answer, m_transcript);
        if (RunOutcomeText::isUpdateRequired(answer, m_services.downloadPage))
            m_firstEntry->setNoticeMarkdown(answer);
    } else {
        m_firstEntry = new TranscriptEntry(TranscriptEntry::Kind::Answer, firstAnswerRole, answer, m_transcript);
    }
    m_transcriptLayout->insertWidget(0, m_firstEntry);
}

void AIResultWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    // An answer known when the window opens starts the conversation at once.
    if (m_conversationId.isEmpty() && !m_initialContent.isEmpty() && !m_firstRunFailed)
        openConversation(m_initialContent);
    focusInput();
}

void AIResultWindow::resultUpdated(const Notification &notification)
{
    if (notification.object.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap entries = notification.object.toMap();
    const QVariant result = entries.value(QStringLiteral("result"));
    if (result.typeId() != QMetaType::QString)
        return;
    const QVariant requestId = entries.value(QStringLiteral("requestId"));
    if (m_requestId && requestId.typeId() == QMetaType::QString && requestId.toString() != *m_requestId)
        return;
    // A run that reports no outcome is taken at its word as an answer.
    const QVariant success = entries.value(QStringLiteral("success"));
    const bool failed = success.typeId() == QMetaType::Bool && !success.toBool();
    // The first answer is delivered once; a conversation already under way keeps it.
    if (!m_conversationId.isEmpty())
        return;

    m_currentContent = result.toString();
    m_firstRunFailed = failed;
    rebuildFirstAnswer();
    if (!failed && !m_currentContent.isEmpty())
        openConversation(m_currentContent);
    updateControls();
    focusInput();
    Q_EMIT firstAnswerShown();
}

void AIResultWindow::openConversation(const QString &answer)
{
    if (!m_services.conversations)
        return;
    m_conversationId = m_services.conversations->createConversation(ConversationType::Popup, answer, m_modelName);
    m_services.conversations->addMessage(m_conversationId, answer, false);
}

void AIResultWindow::send()
{
    const QString message = ExecutionText::trimmed(m_input->toPlainText());
    if (message.isEmpty() || m_generating)
        return;
    // Only a real answer is continued: the conversation needs its thread.
    if (!hasAnswer() || m_conversationId.isEmpty() || !m_services.execution || !m_services.conversations)
        return;
    m_input->clear();
    setGenerating(true);

    const QString prompt = m_services.conversations->buildContext(m_conversationId, message);
    if (!m_services.conversations->verifyThreadIsolation())
        Console::line(QStringLiteral("⚠️ AIResultWindow: Thread isolation verification failed!"));
    // The prompt holds the user's words: private on the console unless debug logging is on.
    Console::line(QStringLiteral("🔍 STEP 1 - ASSEMBLE: Conversation Context for AI:"));
    Console::line(Log::priv(prompt));
    Console::line(QStringLiteral("🔍 Thread ID: ") + m_conversationId);
    Console::line(QStringLiteral("🔍 End of conversation context"));

    QPointer<AIResultWindow> self = this;
    m_services.execution->executePrompt(prompt, m_modelName, m_conversationId, followUpMaxTokens,
                                        [self, message](Result<PromptExecutionResult> result) {
                                            if (self)
                                                self->handlePromptExecutionResponse(result, message);
                                        });
}

void AIResultWindow::handlePromptExecutionResponse(const Result<PromptExecutionResult> &result, const QString &userMessage)
{
    setGenerating(false);
    Console::line(QStringLiteral("🔍 STEP 3 - APPEND: Adding new turn to conversation history"));
    addEntry(Turn::Role::User, userMessage);
    if (result.isSuccess()) {
        const QString answer = result.value().text;
        // Both turns join the thread only together: a failed follow-up leaves no question
        // without its answer in the context of the next one.
        if (m_services.conversations) {
            m_services.conversations->addMessage(m_conversationId, userMessage, true);
            m_services.conversations->addMessage(m_conversationId, answer, false);
        }
        addEntry(Turn::Role::Answer, answer);
    } else {
        const QString failure =
            RunOutcomeText::followUpFailure(RunOutcomeText::executionError(result.error()), m_services.downloadPage);
        TranscriptEntry *entry = addEntry(Turn::Role::Error, failure);
        if (RunOutcomeText::isUpdateRequired(failure, m_services.downloadPage))
            entry->setNoticeMarkdown(failure);
    }
    updateControls();
    focusInput();
    scrollToEnd();
    Q_EMIT conversationChanged();
}

TranscriptEntry *AIResultWindow::addEntry(Turn::Role role, const QString &content)
{
    m_history.append(Turn{role, content});
    TranscriptEntry *entry = nullptr;
    switch (role) {
    case Turn::Role::User:
        entry = new TranscriptEntry(TranscriptEntry::Kind::User, QStringLiteral("You"), content, m_transcript);
        break;
    case Turn::Role::Answer:
        entry = new TranscriptEntry(TranscriptEntry::Kind::Answer, QStringLiteral("AI"), content, m_transcript);
        break;
    case Turn::Role::Error:
        entry = new TranscriptEntry(TranscriptEntry::Kind::Error, QStringLiteral("Error"), content, m_transcript);
        break;
    }
    // Before the generating block (when there is one) and the closing stretch.
    const int at = m_transcriptLayout->count() - 1 - (m_generatingEntry ? 1 : 0);
    m_transcriptLayout->insertWidget(at, entry);
    return entry;
}

void AIResultWindow::setGenerating(bool generating)
{
    m_generating = generating;
    if (generating && !m_generatingEntry) {
        m_generatingEntry = new TranscriptEntry(TranscriptEntry::Kind::Generating, QStringLiteral("AI"), generatingText,
                                                m_transcript);
        m_transcriptLayout->insertWidget(m_transcriptLayout->count() - 1, m_generatingEntry);
        scrollToEnd();
    } else if (!generating && m_generatingEntry) {
        delete m_generatingEntry;
        m_generatingEntry = nullptr;
    }
    updateControls();
}

void AIResultWindow::updateControls()
{
    const bool canContinue = hasAnswer() && !m_conversationId.isEmpty() && !m_generating;
    m_input->setEnabled(canContinue);
    m_input->setPlaceholderText(hasAnswer() || m_generating ? QStringLiteral("Continue the conversation...")
                                : m_firstRunFailed          ? QStringLiteral("No answer to continue from")
                                                            : QStringLiteral("Waiting for the answer..."));
    m_send->setEnabled(canContinue && !ExecutionText::trimmed(m_input->toPlainText()).isEmpty());
    static_cast<PrimaryButton *>(m_send)->setSystemImage(m_generating ? "clock"_sym : "arrow.up.circle.fill"_sym);
    m_copy->setEnabled(hasAnswer());
}

void AIResultWindow::focusInput()
{
    // Inside the window only: the window itself takes the keyboard when the user clicks it.
    if (m_input->isEnabled())
        m_input->setFocus(Qt::OtherFocusReason);
}

void AIResultWindow::scrollToEnd()
{
    // The range grows once the layout has placed the new block (a wrapped text may take a
    // second pass): every growth within the scroll's duration follows it to the end.
    m_followEnd = true;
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
    QString content = QStringLiteral("AI Response:\n") + firstAnswer() + QLatin1Char('\n');
    // A question whose follow-up failed has no answer in the conversation.
    QList<Turn> conversation;
    for (int i = 0; i < m_history.size(); ++i) {
        const Turn &turn = m_history.at(i);
        if (turn.role == Turn::Role::Error)
            continue;
        if (turn.role == Turn::Role::User && (i + 1 >= m_history.size() || m_history.at(i + 1).role == Turn::Role::Error))
            continue;
        conversation << turn;
    }
    if (conversation.isEmpty())
        return content;
    content += QStringLiteral("\nConversation:\n");
    for (const Turn &turn : conversation)
        content += (turn.role == Turn::Role::User ? QStringLiteral("User") : QStringLiteral("AI")) + QStringLiteral(": ")
            + turn.content + QLatin1Char('\n');
    return content;
}

void AIResultWindow::copyResponse()
{
    if (!hasAnswer())
        return;
    ClipboardWriter(m_services.pasteboard).writeText(getAllContent());
}

void AIResultWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette pal = palette();
    p.fillRect(rect(), Palette::bg(pal));
    p.fillRect(m_header->geometry(), Palette::surface(pal));
    p.fillRect(m_inputArea->geometry(), Palette::surface(pal));
    const QColor hairline = Palette::over(Palette::separator(pal), Palette::bg(pal));
    p.fillRect(QRect(0, m_header->geometry().bottom() + 1, width(), 1), hairline);
    p.fillRect(QRect(0, m_inputArea->geometry().top() - 1, width(), 1), hairline);
}

} // namespace vantrel
