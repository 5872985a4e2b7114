/*
 * Shows one history record in a rounded panel: a header built at once, then the metrics, input and
 * output texts and technical rows, which replace a loading note in a scroll area a set delay after
 * the panel first shows. The constructor builds the header, the area, the layout and a hidden
 * toast; showEvent arms the reveal only once, and the reveal calls buildSections, which calls
 * buildTextSection twice and buildTechnicalSection. Copy buttons pass their text to
 * copyToClipboard, which writes it through the pasteboard and shows the toast for the confirmation
 * time, placed by placeToast on every resize. While focus is inside, focusNextPrevChild keeps Tab
 * among the panel's own controls, and paintEvent draws the background, the header band and the
 * border.
 */
#include "ui/history/PromptHistoryDetailView.h"
#include "ui/design/ReadingArea.h"

#include "ui/history/BorderedBox.h"
#include "ui/history/CopyConfirmationToast.h"
#include "ui/history/LoadingView.h"
#include "ui/history/MetricCard.h"
#include "ui/history/PromptStatusStyle.h"
#include "ui/history/TechnicalRow.h"

#include "ui/ClipboardWriter.h"
#include "core/platform/Pasteboard.h"
#include "ui/Delay.h"
#include "ui/design/FocusRing.h"
#include "ui/design/IconButton.h"
#include "ui/design/IconRegistry.h"
#include "ui/design/MessageText.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/StatusPill.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantrel {

namespace {
// Bold caption type with 1.2 px of absolute letter spacing, used for the uppercase section
// headings (METRICS, INPUT, OUTPUT, TECHNICAL INFO).
QFont headingFont()
{
    QFont font = TypeScale::weighted(TypeScale::caption(), QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return font;
}

// The creation moment in local time, written in the system locale: the long date form, then ", ",
// then the short time form.
QString createdText(const QDateTime &createdAt)
{
    const QLocale locale = QLocale::system();
    const QDateTime local = createdAt.toLocalTime();
    return locale.toString(local.date(), QLocale::LongFormat) + QStringLiteral(", ")
        + locale.toString(local.time(), QLocale::ShortFormat);
}

// A flat auto-raised button whose text (through the palette's ButtonText role) and 14 px icon are
// both drawn in the accent colour.
QToolButton *makeCopyButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(QStringLiteral("Copy"));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(TypeScale::weighted(TypeScale::caption(), QFont::Medium));
    QPalette pal = button->palette();
    pal.setColor(QPalette::ButtonText, Palette::accent(pal));
    button->setPalette(pal);
    QIcon icon = IconRegistry::icon("doc.on.doc"_sym, Palette::accent(pal));
    button->setIcon(icon);
    button->setIconSize(QSize(14, 14));
    return button;
}
}

PromptHistoryDetailView::PromptHistoryDetailView(const PromptHistoryRecord &record, platform::Pasteboard *pasteboard,
                                                 std::chrono::milliseconds revealDelay,
                                                 std::chrono::milliseconds confirmationTime, QWidget *parent)
    : QWidget(parent)
    , m_record(record)
    , m_pasteboard(pasteboard)
    , m_revealDelay(revealDelay)
    , m_confirmationTime(confirmationTime)
{
    // paintEvent paints the whole rounded background itself, so Qt must not fill the rectangle
    // behind it.
    setAutoFillBackground(false);
    // The header first: Tab follows the order the controls are made in.
    QWidget *header = buildHeader();
    // One area holds the loading note and then the sections, and takes the panel's focus from
    // the start: a screen reader hears the panel named once when it opens, and the sections
    // arriving under the focus do not move it.
    m_content = new ReadingArea(QStringLiteral("Prompt details"), this);
    m_content->setWidget(new LoadingView(QStringLiteral("Loading execution details..."), m_content));
    // The panel paints its own rounded background under whatever the area shows.
    m_content->widget()->setAutoFillBackground(false);
    // Focus given to the panel goes to the reading area; focusNextPrevChild skips any widget that
    // has a focus proxy, so Tab lands on the area rather than on the panel.
    setFocusProxy(m_content);

    auto *layout = new QVBoxLayout(this);
    // The bottom margin keeps the scroll bar clear of the rounded corner.
    layout->setContentsMargins(0, 0, 0, cornerRadius);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(m_content, 1);

    // Hidden until the first copy; copyToClipboard sizes, places and raises it over the area each
    // time it shows.
    m_toast = new CopyConfirmationToast(this);
    m_toast->hide();
}

// Title, shortcut line, status pill and close button in one row; the shortcut line falls back to
// the shortcut's id when the record has no name. The close button only emits closeRequested, and
// the object name "detailHeader" is how paintEvent finds this widget to draw its band.
QWidget *PromptHistoryDetailView::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("detailHeader"));
    QFont titleFont = TypeScale::hero();
    auto *title = new TokenLabel(QStringLiteral("Execution Details"), &Palette::textPrimary, titleFont, header);
    auto *shortcut = new TokenLabel(m_record.shortcutName ? *m_record.shortcutName : m_record.shortcutId, &Palette::textSecondary,
                                    TypeScale::weighted(TypeScale::body(), QFont::Medium), header);
    shortcut->setObjectName(QStringLiteral("shortcutLine"));
    auto *status = new StatusPill(PromptStatuses::displayName(m_record.status), PromptStatusStyle::pillKind(m_record.status), header);
    m_close = new IconButton("xmark"_sym, header);
    m_close->setToolTip(QStringLiteral("Close details (Esc)"));
    connect(m_close, &IconButton::clicked, this, &PromptHistoryDetailView::closeRequested);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(title);
    titles->addWidget(shortcut);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(24, 20, 20, 20);
    row->setSpacing(16);
    row->addLayout(titles, 1);
    row->addWidget(status, 0, Qt::AlignVCenter);
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    return header;
}

// Runs only in the delayed reveal, with the area as parent. Token counts the record lacks show as
// 0; the trailing stretch keeps the sections at the top when they are shorter than the area.
QWidget *PromptHistoryDetailView::buildSections()
{
    auto *body = new QWidget(m_content);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);

    auto *metrics = new QWidget(body);
    auto *metricsLayout = new QVBoxLayout(metrics);
    metricsLayout->setContentsMargins(0, 0, 0, 0);
    metricsLayout->setSpacing(12);
    metricsLayout->addWidget(new TokenLabel(QStringLiteral("METRICS"), &Palette::textSecondary, headingFont(), metrics));
    auto *grid = new QGridLayout;
    grid->setSpacing(16);
    grid->addWidget(new MetricCard(QStringLiteral("Model"), m_record.model, "cpu"_sym, &Palette::blue, metrics), 0, 0);
    grid->addWidget(new MetricCard(QStringLiteral("Input Tokens"), QString::number(m_record.tokensInput.value_or(0)),
                                   "arrow.down.circle"_sym, &Palette::green, metrics), 0, 1);
    grid->addWidget(new MetricCard(QStringLiteral("Output Tokens"), QString::number(m_record.tokensOutput.value_or(0)),
                                   "arrow.up.circle"_sym, &Palette::purple, metrics), 0, 2);
    // Equal stretch on all three columns, so the cards share the width evenly whatever their text.
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);
    metricsLayout->addLayout(grid);
    layout->addWidget(metrics);

    layout->addWidget(buildTextSection(QStringLiteral("INPUT"), m_record.inputText, QStringLiteral("No input provided"), &m_copyInput,
                                       &m_inputText));
    layout->addWidget(buildTextSection(QStringLiteral("OUTPUT"), m_record.outputText, QStringLiteral("No output generated"),
                                       &m_copyOutput, &m_outputText));
    layout->addWidget(buildTechnicalSection());
    layout->addStretch(1);
    return body;
}

// Returns the section and hands back its copy button and text view through the two out-parameters;
// this is how m_copyInput, m_inputText, m_copyOutput and m_outputText are set. The heading is also
// used in title case: "INPUT" gives the button the name "Copy Input" and the text the name
// "Input". The click lambda holds its own copy of the text.
QWidget *PromptHistoryDetailView::buildTextSection(const QString &heading, const QString &text, const QString &placeholder,
                                                   QToolButton **copy, MessageText **shownText)
{
    auto *section = new QWidget(m_content);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->addWidget(new TokenLabel(heading, &Palette::textSecondary, headingFont(), section));
    top->addStretch();
    *copy = makeCopyButton(section);
    // Both read "Copy" on screen, under their heading; the name says which text each copies.
    (*copy)->setAccessibleName(QStringLiteral("Copy ") + heading.left(1) + heading.mid(1).toLower());
    // An empty text has nothing to copy: the button says so instead of "copying" nothing.
    (*copy)->setEnabled(!text.isEmpty());
    (*copy)->setToolTip(text.isEmpty() ? QStringLiteral("Nothing to copy") : QStringLiteral("Copy the whole text"));
    connect(*copy, &QToolButton::clicked, this, [this, text] { copyToClipboard(text); });
    top->addWidget(*copy);
    layout->addLayout(top);

    auto *box = new BorderedBox(section);
    // Read as the result window's messages are: a Tab stop, by line, word and character. The text
    // fills its box, the padding inside it, so the focus ring is the box's edge.
    auto *shown = new MessageText(text, heading.left(1) + heading.mid(1).toLower(), box);
    if (text.isEmpty()) {
        shown->setPlaceholderText(placeholder);
        shown->setAccessibleDescription(placeholder);
    }
    box->contentLayout()->setContentsMargins(0, 0, 0, 0);
    shown->setPadding(QMargins(BorderedBox::padding, BorderedBox::padding, BorderedBox::padding, BorderedBox::padding));
    FocusRing::attach(shown, BorderedBox::cornerRadius, FocusRing::Shown::UnlessClicked);
    *shownText = shown;
    // Any heading other than "INPUT" gets the name "outputText".
    shown->setObjectName(heading == QLatin1String("INPUT") ? QStringLiteral("inputText") : QStringLiteral("outputText"));
    box->contentLayout()->addWidget(shown);
    layout->addWidget(box);
    return section;
}

// Rows for ID, Request ID (a dash when the record has none), Error only when the message is
// present and not empty, the local creation time, and credits.
QWidget *PromptHistoryDetailView::buildTechnicalSection()
{
    auto *section = new QWidget(m_content);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new TokenLabel(QStringLiteral("TECHNICAL INFO"), &Palette::textSecondary, headingFont(), section));
    auto *box = new BorderedBox(section);
    box->setObjectName(QStringLiteral("technicalBox"));
    box->contentLayout()->addWidget(new TechnicalRow(QStringLiteral("ID"), m_record.id, false, box));
    box->contentLayout()->addWidget(
        new TechnicalRow(QStringLiteral("Request ID"), m_record.requestId.value_or(QStringLiteral("\u2014")), false, box));
    if (m_record.errorMessage && !m_record.errorMessage->isEmpty())
        box->contentLayout()->addWidget(new TechnicalRow(QStringLiteral("Error"), *m_record.errorMessage, true, box));
    box->contentLayout()->addWidget(new TechnicalRow(QStringLiteral("Created"), createdText(m_record.createdAt), false, box));
    box->contentLayout()->addWidget(new TechnicalRow(QStringLiteral("Credits"), m_record.formattedCredits(), false, box));
    layout->addWidget(box);
    return section;
}

// Searches the whole subtree, so it is empty until the delayed reveal has built the technical
// section.
QList<TechnicalRow *> PromptHistoryDetailView::technicalRows() const
{
    return findChildren<TechnicalRow *>();
}

// When focus is outside the panel, Qt's default applies. Otherwise it walks the focus chain
// forward or back from the focused widget and takes the first widget inside the panel that has no
// focus proxy, accepts Tab focus, is visible within the panel and is enabled; outside widgets are
// passed over, so Tab wraps round the panel. Returning true even when the walk ends on null or
// back at the start keeps Qt from moving focus out.
bool PromptHistoryDetailView::focusNextPrevChild(bool next)
{
    QWidget *from = window()->focusWidget();
    if (!from || !isAncestorOf(from))
        return QWidget::focusNextPrevChild(next);
    QWidget *candidate = from;
    for (;;) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == from)
            return true;
        if (isAncestorOf(candidate) && !candidate->focusProxy() && (candidate->focusPolicy() & Qt::TabFocus)
            && candidate->isVisibleTo(this) && candidate->isEnabled()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

void PromptHistoryDetailView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A panel can be shown again after a hide; only the first show arms the reveal, so the
    // sections are built once.
    if (m_revealArmed)
        return;
    m_revealArmed = true;
    // The header shows at once; the sections, with the whole texts, follow a moment later.
    Delay::after(m_revealDelay, this, [this] {
        m_sections = buildSections();
        // Replaces (and deletes) the loading note; the area keeps the focus it has.
        m_content->setWidget(m_sections);
        m_sections->setAutoFillBackground(false);
        // Set after setWidget, so isContentReady turns true only once the sections are in the
        // area.
        m_contentReady = true;
    });
}

bool PromptHistoryDetailView::isShowingCopyConfirmation() const
{
    return m_toast->isVisible();
}

void PromptHistoryDetailView::copyToClipboard(const QString &text)
{
    // The text is written on every press, even while the toast is already up.
    const bool copied = ClipboardWriter(m_pasteboard).writeText(text);
    // A copy while the note is up changes nothing visible: it still leaves on its first time.
    if (m_toast->isVisible())
        return;
    // The toast reports the writer's result, so a failed write shows as a failure.
    m_toast->setOutcome(copied);
    placeToast();
    m_toast->show();
    m_toast->raise();
    // The toast is the timer's context; once it hides, the next copy can show it again.
    Delay::after(m_confirmationTime, m_toast, [toast = m_toast] { toast->hide(); });
}

// Centred across the panel, 20 px below its top, at the toast's size hint: a 900 px panel and a
// 200 px toast give x = 350. Called on every resize so it stays centred.
void PromptHistoryDetailView::placeToast()
{
    const QSize size = m_toast->sizeHint();
    m_toast->setGeometry((width() - size.width()) / 2, 20, size.width(), size.height());
}

void PromptHistoryDetailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeToast();
}

// Fills the rounded shape with the background, then the header's geometry in the surface colour,
// clipped to that shape so the band's top corners follow the panel's. QRect::bottom() is the
// header's last row, so the 1 px separator is drawn over that row. The inner border goes on last,
// above both fills.
void PromptHistoryDetailView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QPainterPath shape = RoundedShape::path(QRectF(rect()), cornerRadius);
    p.fillPath(shape, Palette::bg(pal));
    if (QWidget *header = findChild<QWidget *>(QStringLiteral("detailHeader"))) {
        p.save();
        p.setClipPath(shape);
        const QRect box = header->geometry();
        p.fillRect(box, Palette::surface(pal));
        p.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), Palette::separator(pal));
        p.restore();
    }
    p.strokePath(RoundedShape::innerStroke(QRectF(rect()), cornerRadius), QPen(Palette::separator(pal), 1));
}

} // namespace vantrel
