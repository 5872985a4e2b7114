/*
 * The add and edit shortcut dialog: it builds the whole form once, then redraws it from
 * ShortcutEditorState each time that state signals a change. User edits travel one way into the
 * state through signal connections. render() writes state back into a widget only where the two
 * differ, so typing is never disturbed. KeyCaptureSession drives the capture overlay through
 * renderCapture, and PromptEnhancer drives the enhancement block through renderEnhancement. On the
 * first show the model catalogue is fetched before an edited shortcut is loaded. Saving first asks
 * the state for a blocker and sends the focus to the part at fault; otherwise it emits saved and
 * closes after a delay.
 */
#include "ui/main/AddShortcutView.h"
#include "ui/design/PageScrollArea.h"
#include "ui/design/TabOrder.h"

#include "core/Launch.h"
#include "execution/ModelManager.h"
#include "ui/Delay.h"
#include "ui/design/Announcement.h"
#include "ui/design/DesignButton.h"
#include "ui/design/EditorButton.h"
#include "ui/design/IconRegistry.h"
#include "ui/design/DocumentTextAccessible.h"
#include "ui/design/LineEditAccessible.h"
#include "ui/design/Palette.h"
#include "ui/design/ScreenFit.h"
#include "ui/design/Spinner.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"
#include "ui/design/WholeTextField.h"
#include "ui/main/EditorField.h"
#include "ui/main/EditorOverlay.h"
#include "ui/main/EditorSectionHeader.h"
#include "ui/main/KeyCaptureSession.h"
#include "ui/main/KeyDisplay.h"
#include "ui/main/ModelSelector.h"
#include "ui/main/ModelSelectorHeader.h"
#include "ui/main/OptionCard.h"
#include "ui/main/OutputActionLabels.h"
#include "ui/main/PromptEnhancer.h"
#include "ui/main/ShortcutEditorState.h"
#include "ui/main/TintedBox.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vantrel {

namespace {

QFont fieldTitleFont() { return TypeScale::weighted(TypeScale::system(15), QFont::DemiBold); }
QFont hintFont()
{
    QFont font = TypeScale::system(13);
    font.setItalic(true);
    return font;
}

// "Shortcut Name" over "Choose a descriptive name…".
QWidget *fieldTitle(const QString &title, const QString &hint, QWidget *parent)
{
    // Title above an italic hint, with no margins, so both line up with the field placed under
    // them.
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new TokenLabel(title, &Palette::textPrimary, fieldTitleFont(), box));
    column->addWidget(new TokenLabel(hint, &Palette::textSecondary, hintFont(), box));
    return box;
}

// Why a part of the form cannot be saved yet, in words under it; hidden while there is nothing
// to say.
TokenLabel *partNote(QWidget *parent)
{
    // Starts empty and hidden; render() fills in the text and shows the note only while the state
    // has something to say for that part.
    auto *note = new TokenLabel(QString(), &Palette::red, TypeScale::system(13), parent);
    note->setWordWrap(true);
    note->hide();
    return note;
}

// The close button of the header: a cross on a grey disc.
class CloseDisc : public DesignButton
{
public:
    explicit CloseDisc(QWidget *parent) : DesignButton(parent)
    {
        // 32 px square, so the 14 px cross drawn at (9, 9) sits centred: 9 + 14 + 9 = 32.
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QObject::tr("Close"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette pal = palette();
        p.setPen(Qt::NoPen);
        // Under the pointer the disc's grey doubles from 10 % to 20 %.
        p.setBrush(Palette::withOpacity(Palette::gray(pal), underMouse() ? 0.2 : 0.1));
        p.drawEllipse(QRectF(rect()));
        if (showsFocusRing()) {
            p.setPen(QPen(Palette::accent(pal), 1.5));
            p.setBrush(Qt::NoBrush);
            // The ring is inset by half of the 1.5 px pen, so the whole stroke stays inside the
            // widget's bounds.
            p.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
        }
        p.drawPixmap(QPoint(9, 9), IconRegistry::pixmap("xmark"_sym, 14, Palette::textSecondary(pal), devicePixelRatioF()));
    }
};

} // namespace

// The state, capture session and enhancer are QObject children of the dialog, and the capture
// session and enhancer both work on that one state object, so all three go when the dialog is
// deleted on close.
AddShortcutView::AddShortcutView(const MainWindowServices &services, std::optional<Shortcut> editing, QList<Shortcut> existing,
                                 QWidget *parent)
    : QDialog(parent)
    , m_services(services)
    , m_state(new ShortcutEditorState(std::move(editing), std::move(existing), services.clock, this))
    , m_catalogue(services.makeModelManager(this))
    , m_capture(new KeyCaptureSession(m_state, services.hotkeys, services.clock, services.captureTick, services.captureLimit, this))
    , m_enhancer(new PromptEnhancer(m_state, services.execution, services.pasteboard, this))
{
    setWindowTitle(m_state->isEditing() ? tr("Edit Shortcut") : tr("Add New Shortcut"));
    // Window-modal: only the owning window is blocked while the sheet is open.
    setWindowModality(Qt::WindowModal);
    // The dialog deletes itself when closed, which is why save() and appearTask() check a QPointer
    // after anything that might close it.
    setAttribute(Qt::WA_DeleteOnClose);
    setMaximumSize(1200, 900);
    ScreenFit::apply(this, {800, 600}, {860, 820});
    ScreenFit::hangFromOwner(this);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildHeader());
    // A plain horizontal frame draws its line in the WindowText colour, so setting that role to
    // the separator colour tints the 1 px divider.
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::WindowText, Palette::separator(palette()));
    divider->setPalette(dividerPalette);
    outer->addWidget(divider);

    // Only the form body scrolls; the header and divider stay fixed above it.
    m_scroll = new PageScrollArea(this);
    auto *body = new QWidget(m_scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(32, 28, 32, 32);
    column->setSpacing(36);
    column->addWidget(buildBasicInformation());
    column->addWidget(buildKeyboardShortcut());
    column->addWidget(buildPromptTemplate());
    column->addWidget(buildConfiguration());
    column->addWidget(buildCommunitySharing());
    column->addWidget(buildActionButtons());
    // The trailing stretch keeps the sections packed at the top when the window is taller than the
    // form.
    column->addStretch(1);
    m_scroll->setWidget(body);
    m_scroll->viewport()->setBackgroundRole(QPalette::Window);
    outer->addWidget(m_scroll, 1);

    m_captureOverlay = new EditorOverlay(buildCaptureCard(), 0.4, this);
    m_captureOverlay->hide();
    // Tapping the capture overlay cancels the capture and leaves the dialog open.
    connect(m_captureOverlay, &EditorOverlay::tapped, m_capture, &KeyCaptureSession::cancel);
    m_announcement = new Announcement(this);
    m_successOverlay = new EditorOverlay(buildSuccessCard(), 0.3, this);
    m_successOverlay->hide();
    // Tapping the success overlay clears the flag in the state; render() takes the overlay's
    // visibility from that flag alone.
    connect(m_successOverlay, &EditorOverlay::tapped, m_state, [this] { m_state->setShowSaveSuccess(false); });

    connect(m_state, &ShortcutEditorState::changed, this, &AddShortcutView::render);
    connect(m_capture, &KeyCaptureSession::capturingChanged, this, &AddShortcutView::renderCapture);
    connect(m_capture, &KeyCaptureSession::progressChanged, this, [this](double progress) {
        // Progress runs from 0 to 1 and the bar from 0 to 1000. For example, 0.25 sets 250.
        m_captureProgress->setValue(qRound(progress * 1000));
    });
    connect(m_enhancer, &PromptEnhancer::changed, this, &AddShortcutView::renderEnhancement);
    // The three render passes run once here, so the widgets show the starting state before any
    // signal arrives.
    render();
    renderCapture();
    renderEnhancement();
}

AddShortcutView::~AddShortcutView() = default;

// Precondition: content must already have a QVBoxLayout, since the cast is unchecked. The spacing
// argument sets the gap between content's own rows; 18 separates the header from the content.
QWidget *AddShortcutView::section(QWidget *header, QWidget *content, int spacing)
{
    auto *block = new QWidget(this);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    column->addWidget(header);
    static_cast<QVBoxLayout *>(content->layout())->setSpacing(spacing);
    column->addWidget(content);
    return block;
}

QWidget *AddShortcutView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(32, 26, 24, 20);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(new TokenLabel(m_state->isEditing() ? tr("Edit Shortcut") : tr("Add New Shortcut"), &Palette::textPrimary,
                                     TypeScale::weighted(TypeScale::system(24), QFont::Bold), header));
    titles->addWidget(new TokenLabel(tr("Configure your AI-powered keyboard shortcut"), &Palette::textSecondary, TypeScale::system(14), header));
    row->addLayout(titles);
    row->addStretch(1);
    auto *close = new CloseDisc(header);
    // The close disc rejects the dialog, exactly as Cancel does.
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

QWidget *AddShortcutView::buildBasicInformation()
{
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(fieldTitle(tr("Shortcut Name"), tr("Choose a descriptive name for your shortcut"), content));
    m_name = LineEditAccessible::newLineEdit();
    m_name->setFrame(false);
    m_name->setPlaceholderText(tr("Enter shortcut name"));
    m_name->setAccessibleName(tr("Shortcut Name"));
    m_name->setFont(TypeScale::system(15));
    WholeTextField::apply(m_name);
    // textEdited fires only for user edits, not for setText, so render() writing the name back
    // never loops into the state.
    connect(m_name, &QLineEdit::textEdited, m_state, &ShortcutEditorState::setName);
    column->addWidget(new EditorField(m_name, content));
    m_nameNote = partNote(content);
    column->addWidget(m_nameNote);
    return section(new EditorSectionHeader(tr("Basic Information"), "info.circle"_sym, &Palette::blue, this), content, 12);
}

QWidget *AddShortcutView::buildKeyboardShortcut()
{
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(fieldTitle(tr("Capture Shortcut"), tr("Press any key combination to set your shortcut"), content));

    // The keys' reason sits in a red tinted box with a warning icon. For this part render() shows
    // and hides the whole box, not just the label inside it.
    auto *errorBox = new TintedBox(&Palette::red, 8, content);
    auto *errorIcon = new QLabel(errorBox);
    errorIcon->setPixmap(IconRegistry::pixmap("exclamationmark.triangle.fill"_sym, 14, Palette::red(palette()), devicePixelRatioF()));
    errorBox->row()->addWidget(errorIcon, 0, Qt::AlignTop);
    m_keyErrorText = new TokenLabel(QString(), &Palette::red, TypeScale::system(13), errorBox);
    m_keyErrorText->setWordWrap(true);
    errorBox->row()->addWidget(m_keyErrorText, 1);
    m_keyErrorBox = errorBox;
    column->addWidget(errorBox);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_captureButton = new EditorButton(tr("Capture Shortcut"), EditorButton::Style::Action, content);
    // One button both starts a capture and cancels one already running, depending on the session's
    // current state.
    connect(m_captureButton, &EditorButton::clicked, m_capture, [this] {
        if (m_capture->isCapturing())
            m_capture->cancel();
        else
            m_capture->start();
    });
    buttons->addWidget(m_captureButton);
    m_clearButton = new EditorButton(tr("Clear"), EditorButton::Style::Tertiary, content);
    // Clear empties the keys in the state. render() then hides this button and the
    // current-shortcut block, since both depend on there being a key sequence.
    connect(m_clearButton, &EditorButton::clicked, m_state, &ShortcutEditorState::clearKeys);
    buttons->addWidget(m_clearButton);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Shown only while the state holds a key sequence; it displays that sequence as KeyDisplay
    // formats it.
    m_currentKeyBlock = new QWidget(content);
    auto *current = new QVBoxLayout(m_currentKeyBlock);
    current->setContentsMargins(0, 4, 0, 0);
    current->setSpacing(10);
    current->addWidget(new TokenLabel(tr("Current Shortcut"), &Palette::textPrimary, fieldTitleFont(), m_currentKeyBlock));
    auto *badgeRow = new QHBoxLayout;
    auto *badge = new TintedBox(&Palette::orange, 10, m_currentKeyBlock);
    badge->row()->setContentsMargins(18, 9, 18, 9);
    m_currentKey = new TokenLabel(QString(), &Palette::warnText, TypeScale::weighted(TypeScale::system(16), QFont::DemiBold), badge);
    badge->row()->addWidget(m_currentKey);
    badgeRow->addWidget(badge);
    badgeRow->addStretch(1);
    current->addLayout(badgeRow);
    column->addWidget(m_currentKeyBlock);
    return section(new EditorSectionHeader(tr("Keyboard Shortcut"), "keyboard"_sym, &Palette::orange, this), content, 14);
}

QWidget *AddShortcutView::buildPromptTemplate()
{
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(fieldTitle(tr("Prompt"), tr("Describe what you want the AI to do with your selected text"), content));
    m_prompt = DocumentTextAccessible::newPlainTextEdit();
    m_prompt->setFrameShape(QFrame::NoFrame);
    m_prompt->setFont(TypeScale::system(15));
    m_prompt->setPlaceholderText(tr("For example: Rewrite the text in a friendly, concise tone."));
    m_prompt->viewport()->setAutoFillBackground(false);
    // Tab moves the focus instead of inserting a tab character, so keyboard users can leave the
    // prompt.
    m_prompt->setTabChangesFocus(true);
    m_prompt->setAccessibleName(tr("Prompt"));
    // Every text change reaches the state, programmatic ones included. render() therefore blocks
    // this signal while it writes the prompt, so its own write is not echoed back.
    connect(m_prompt, &QPlainTextEdit::textChanged, m_state, [this] { m_state->setPrompt(m_prompt->toPlainText()); });
    auto *field = new EditorField(m_prompt, content);
    field->setFixedHeight(150);
    column->addWidget(field);
    m_promptNote = partNote(content);
    column->addWidget(m_promptNote);

    auto *enhanceRow = new QHBoxLayout;
    m_enhancingRow = new QWidget(content);
    auto *enhancing = new QHBoxLayout(m_enhancingRow);
    enhancing->setContentsMargins(0, 0, 0, 0);
    enhancing->addWidget(new Spinner(14, m_enhancingRow));
    enhancing->addWidget(new TokenLabel(tr("Enhancing prompt..."), &Palette::textSecondary, TypeScale::system(14), m_enhancingRow));
    enhanceRow->addWidget(m_enhancingRow);
    enhanceRow->addStretch(1);
    m_enhanceButton = new EditorButton(tr("Enhance Prompt"), EditorButton::Style::Action, content);
    m_enhanceButton->setToolTip(tr("Use AI to improve your prompt"));
    connect(m_enhanceButton, &EditorButton::clicked, m_enhancer, &PromptEnhancer::enhancePrompt);
    enhanceRow->addWidget(m_enhanceButton);
    column->addLayout(enhanceRow);
    m_enhanceError = new TokenLabel(QString(), &Palette::red, TypeScale::system(13), content);
    m_enhanceError->setWordWrap(true);
    column->addWidget(m_enhanceError);

    m_enhancedBox = new QWidget(content);
    auto *enhanced = new QVBoxLayout(m_enhancedBox);
    enhanced->setContentsMargins(0, 6, 0, 0);
    enhanced->setSpacing(12);
    enhanced->addWidget(fieldTitle(tr("Enhanced Prompt"), tr("AI has improved your prompt. Choose an action below."), m_enhancedBox));
    auto *answer = new TintedBox(&Palette::green, 12, m_enhancedBox);
    answer->row()->setContentsMargins(16, 14, 16, 14);
    m_enhancedText = new TokenLabel(QString(), &Palette::textPrimary, TypeScale::system(15), answer);
    m_enhancedText->setWordWrap(true);
    m_enhancedText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    answer->row()->addWidget(m_enhancedText, 1);
    enhanced->addWidget(answer);
    auto *choices = new QHBoxLayout;
    choices->setSpacing(12);
    m_replaceButton = new EditorButton(tr("Replace Original"), EditorButton::Style::Primary, m_enhancedBox);
    // The enhanced text replaces the prompt in the state first; the editor is then refilled from
    // the state, so the field shows the new prompt straight away.
    connect(m_replaceButton, &EditorButton::clicked, m_enhancer, [this] {
        m_enhancer->replaceWithEnhanced();
        m_prompt->setPlainText(m_state->prompt());
    });
    m_copyButton = new EditorButton(tr("Copy"), EditorButton::Style::Secondary, m_enhancedBox);
    connect(m_copyButton, &EditorButton::clicked, m_enhancer, &PromptEnhancer::copyEnhanced);
    m_dismissEnhancedButton = new EditorButton(tr("Cancel"), EditorButton::Style::Tertiary, m_enhancedBox);
    connect(m_dismissEnhancedButton, &EditorButton::clicked, m_enhancer, &PromptEnhancer::dismiss);
    choices->addWidget(m_replaceButton);
    choices->addWidget(m_copyButton);
    choices->addWidget(m_dismissEnhancedButton);
    choices->addStretch(1);
    enhanced->addLayout(choices);
    column->addWidget(m_enhancedBox);
    return section(new EditorSectionHeader(tr("Prompt Template"), "text.bubble"_sym, &Palette::green, this), content, 14);
}

QWidget *AddShortcutView::buildConfiguration()
{
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(fieldTitle(tr("AI Model"), tr("Select the AI model that will process your prompts"), content));
    m_modelSelector = new ModelSelector(m_catalogue, content);
    connect(m_modelSelector, &ModelSelector::selectedModelChanged, m_state, &ShortcutEditorState::setSelectedModel);
    connect(m_modelSelector, &ModelSelector::modelSelected, m_state, &ShortcutEditorState::pickModel);
    column->addWidget(m_modelSelector);
    m_modelNote = partNote(content);
    column->addWidget(m_modelNote);
    column->addSpacing(12);
    column->addWidget(fieldTitle(tr("Output Action"), tr("Choose how the AI results will be delivered"), content));
    // One exclusive card for each OutputAction case. Each card is recorded in m_outputOptions so
    // render() can mark the chosen one; a click only sets the action in the state.
    for (const OutputAction action : wire::cases<OutputAction>()) {
        auto *option = new OptionCard(OutputActionLabels::title(action), OutputActionLabels::description(action),
                                      "checkmark.circle.fill"_sym, "circle"_sym, &Palette::purple, content);
        option->setExclusive(true);
        connect(option, &OptionCard::clicked, m_state, [this, action] { m_state->setOutputAction(action); });
        column->addWidget(option);
        m_outputOptions.append({action, option});
    }
    return section(new EditorSectionHeader(tr("Configuration"), "gearshape"_sym, &Palette::purple, this), content, 10);
}

QWidget *AddShortcutView::buildCommunitySharing()
{
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    m_sharing = new OptionCard(tr("Share this shortcut with the community"), QString(), "checkmark.square.fill"_sym, "square"_sym,
                               &Palette::green, content);
    // A click toggles sharing in the state. render() sets the card's on, muted and enabled looks,
    // and for a seeding shortcut it is muted and disabled.
    connect(m_sharing, &OptionCard::clicked, m_state, &ShortcutEditorState::toggleSharing);
    column->addWidget(m_sharing);
    return section(new EditorSectionHeader(tr("Community Sharing"), "person.3"_sym, &Palette::green, this), content, 12);
}

QWidget *AddShortcutView::buildActionButtons()
{
    auto *block = new QWidget(this);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    auto *rule = new QFrame(block);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    QPalette rulePalette = rule->palette();
    rulePalette.setColor(QPalette::WindowText, Palette::separator(palette()));
    rule->setPalette(rulePalette);
    column->addWidget(rule);
    auto *row = new QHBoxLayout;
    m_cancelButton = new EditorButton(tr("Cancel"), EditorButton::Style::Secondary, block);
    connect(m_cancelButton, &EditorButton::clicked, this, &QDialog::reject);
    m_saveButton = new EditorButton(m_state->isEditing() ? tr("Save Shortcut") : tr("Create Shortcut"), EditorButton::Style::Primary, block);
    // A normal press and a refused press both go to save(), so pressing the unavailable button
    // still shows what is missing.
    connect(m_saveButton, &EditorButton::clicked, this, &AddShortcutView::save);
    connect(m_saveButton, &EditorButton::refused, this, &AddShortcutView::save);
    row->addWidget(m_cancelButton);
    row->addStretch(1);
    row->addWidget(m_saveButton);
    column->addLayout(row);
    // Cancel, drawn first, closes the sheet and drops what was typed: Tab from the last
    // choice reaches the save first, also while the form is incomplete (the save then stays in
    // the chain, unavailable, and says what is missing).
    TabOrder::submitBeforeExits(m_sharing, m_saveButton, {m_cancelButton});
    return block;
}

QWidget *AddShortcutView::buildCaptureCard()
{
    // Built without a parent and handed to an EditorOverlay in the constructor.
    auto *card = new QWidget;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(36, 32, 36, 28);
    column->setSpacing(14);
    auto *icon = new QLabel(card);
    icon->setPixmap(IconRegistry::pixmap("keyboard"_sym, 44, Palette::orange(palette()), devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(new TokenLabel(tr("Press any key combination"), &Palette::textPrimary,
                                     TypeScale::weighted(TypeScale::system(18), QFont::DemiBold), card),
                      0, Qt::AlignHCenter);
    column->addWidget(new TokenLabel(tr("Listening for shortcut..."), &Palette::textSecondary, TypeScale::system(14), card), 0,
                      Qt::AlignHCenter);
    m_captureProgress = new QProgressBar(card);
    // A 0 to 1000 range lets fractional progress move the bar in fine steps.
    m_captureProgress->setRange(0, 1000);
    m_captureProgress->setTextVisible(false);
    m_captureProgress->setFixedSize(200, 6);
    QPalette progressPalette = m_captureProgress->palette();
    progressPalette.setColor(QPalette::Highlight, Palette::orange(palette()));
    m_captureProgress->setPalette(progressPalette);
    column->addWidget(m_captureProgress, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    m_captureCancel = new EditorButton(tr("Cancel"), EditorButton::Style::Secondary, card);
    // It holds the focus while the editor listens: a screen reader says what is awaited.
    m_captureCancel->setAccessibleDescription(tr("Press any key combination"));
    connect(m_captureCancel, &EditorButton::clicked, m_capture, &KeyCaptureSession::cancel);
    column->addWidget(m_captureCancel, 0, Qt::AlignHCenter);
    return card;
}

QWidget *AddShortcutView::buildSuccessCard()
{
    auto *card = new QWidget;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(32, 26, 32, 26);
    column->setSpacing(12);
    auto *icon = new QLabel(card);
    icon->setPixmap(IconRegistry::pixmap("checkmark.circle.fill"_sym, 44, Palette::green(palette()), devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(new TokenLabel(tr("Shortcut saved successfully!"), &Palette::textPrimary,
                                     TypeScale::weighted(TypeScale::system(16), QFont::Medium), card),
                      0, Qt::AlignHCenter);
    return card;
}

// Drawing the state ---------------------------------------------------------------------

void AddShortcutView::render()
{
    const ShortcutEditorState &s = *m_state;
    // Written only when different, because setText would move the cursor of a field the user is
    // typing in.
    if (m_name->text() != s.name())
        m_name->setText(s.name());
    if (m_prompt->toPlainText() != s.prompt()) {
        // Blocking textChanged keeps this write from being sent back into the state as if it were
        // an edit.
        const QSignalBlocker block(m_prompt);
        m_prompt->setPlainText(s.prompt());
    }
    // Each part's sentence is written under it and carried as its description, so that the
    // focus a refused save sends there says why; the keys' box shows what is wrong with the keys.
    using Part = ShortcutEditorState::FormPart;
    for (const Part part : ShortcutEditorState::formParts) {
        const QString note = s.note(part);
        QLabel *label = noteLabel(part);
        label->setText(note);
        (part == Part::Keys ? m_keyErrorBox : label)->setVisible(!note.isEmpty());
        QWidget *control = partControl(part);
        if (control->accessibleDescription() != note)
            control->setAccessibleDescription(note);
    }
    const bool capturing = m_capture->isCapturing();
    // Clear is hidden during a capture and whenever no keys are set.
    m_clearButton->setVisible(!s.keySequence().isEmpty() && !capturing);
    m_currentKeyBlock->setVisible(!s.keySequence().isEmpty());
    m_currentKey->setText(KeyDisplay::text(s.keySequence()));
    // Enhancing needs a non-empty prompt and no enhancement already running. renderEnhancement
    // applies the same rule, so both render paths leave the button in the same state.
    m_enhanceButton->setEnabled(!m_enhancer->isEnhancing() && !s.prompt().isEmpty());
    for (const auto &[action, option] : m_outputOptions)
        option->setOn(s.outputAction() == action);
    const bool seed = s.isSeedingShortcut();
    m_sharing->setOn(s.shareWithCommunity());
    // A seeding shortcut shows sharing muted and disabled, with a subtitle and tooltip saying why;
    // its on state still comes from the state.
    m_sharing->setMuted(seed);
    m_sharing->setEnabled(!seed);
    m_sharing->setTexts(tr("Share this shortcut with the community"),
                        seed ? tr("Default shortcuts cannot be shared with the community")
                             : tr("Make this shortcut publicly visible in the community gallery"));
    m_sharing->setToolTip(seed ? tr("Default shortcuts cannot be shared") : tr("Share this shortcut with the community"));
    const std::optional<ShortcutEditorState::SaveBlocker> blocker = s.saveBlocker();
    // With no blocker, save is available. Otherwise the button is marked unavailable and carries
    // the blocker's text as the reason.
    m_saveButton->setAvailable(!blocker, blocker ? blocker->text : QString());
    if (m_modelSelector->selectedModel() != s.selectedModel())
        m_modelSelector->setSelectedModel(s.selectedModel());
    m_successOverlay->setVisible(s.showSaveSuccess());
    if (s.showSaveSuccess())
        m_successOverlay->raise();
}

void AddShortcutView::renderCapture()
{
    const bool capturing = m_capture->isCapturing();
    m_captureButton->setText(capturing ? tr("Cancel Capture") : tr("Capture Shortcut"));
    // Brings the bar in step when a capture starts or stops, between progressChanged signals.
    m_captureProgress->setValue(qRound(m_capture->progress() * 1000));
    // The focus goes straight to where it is to rest before any control under it is disabled:
    // a disabled control that holds the focus passes it to the next one in the chain, and each
    // one passed through is announced (and would take the key being captured).
    QWidget *focused = focusWidget();
    if (capturing) {
        m_captureOverlay->setVisible(true);
        m_captureOverlay->raise();
        // The focus moves to the overlay's Cancel only when it was somewhere in the dialog outside
        // the overlay, for example on the capture button just pressed.
        if (focused && isAncestorOf(focused) && !m_captureOverlay->isAncestorOf(focused))
            m_captureCancel->setFocus(Qt::OtherFocusReason);
    }
    m_captureButton->setEnabled(!capturing);
    m_name->setEnabled(!capturing);
    m_prompt->setEnabled(!capturing);
    if (!capturing) {
        // Back to the button that started it, before the overlay that holds the focus hides.
        if (focused && m_captureOverlay->isAncestorOf(focused))
            m_captureButton->setFocus(Qt::OtherFocusReason);
        m_captureOverlay->setVisible(false);
    }
    // render() runs last because the Clear button's visibility depends on whether a capture is
    // running, which this method does not set itself.
    render();
}

void AddShortcutView::renderEnhancement()
{
    // Each element follows the enhancer: the spinner row while it runs, the error text while it
    // has one, and the answer box while an enhanced prompt is offered.
    m_enhancingRow->setVisible(m_enhancer->isEnhancing());
    m_enhanceError->setVisible(!m_enhancer->errorText().isEmpty());
    m_enhanceError->setText(m_enhancer->errorText());
    m_enhancedBox->setVisible(m_enhancer->isOffered());
    m_enhancedText->setText(m_enhancer->enhancedPrompt());
    // Repeated from render() because a change in the enhancer alone does not trigger render().
    m_enhanceButton->setEnabled(!m_enhancer->isEnhancing() && !m_state->prompt().isEmpty());
}

OptionCard *AddShortcutView::outputOption(OutputAction action) const
{
    for (const auto &[each, option] : m_outputOptions)
        if (each == action)
            return option;
    // nullptr only for an action that buildConfiguration added no card for.
    return nullptr;
}

QWidget *AddShortcutView::partControl(ShortcutEditorState::FormPart part) const
{
    switch (part) {
    case ShortcutEditorState::FormPart::Name: return m_name;
    case ShortcutEditorState::FormPart::Keys: return m_captureButton;
    case ShortcutEditorState::FormPart::Prompt: return m_prompt;
    // For the model, the focus goes to the selector's header rather than the selector as a whole.
    case ShortcutEditorState::FormPart::Model: return m_modelSelector->header();
    }
    // Fallback for a value outside the four parts.
    return m_name;
}

QLabel *AddShortcutView::noteLabel(ShortcutEditorState::FormPart part) const
{
    switch (part) {
    case ShortcutEditorState::FormPart::Name: return m_nameNote;
    case ShortcutEditorState::FormPart::Keys: return m_keyErrorText;
    case ShortcutEditorState::FormPart::Prompt: return m_promptNote;
    case ShortcutEditorState::FormPart::Model: return m_modelNote;
    }
    return m_nameNote;
}

QString AddShortcutView::noteText(ShortcutEditorState::FormPart part) const
{
    // For the keys, visibility is decided by the box, since render() hides the box and never the
    // label inside it.
    QWidget *shown = part == ShortcutEditorState::FormPart::Keys ? m_keyErrorBox : noteLabel(part);
    // Visibility is tested relative to the dialog, so the answer is the same whether or not the
    // dialog is on screen yet.
    return shown->isVisibleTo(const_cast<AddShortcutView *>(this)) ? noteLabel(part)->text() : QString();
}

QString AddShortcutView::currentKeyText() const
{
    // Empty while no key sequence is set, because the block is hidden then.
    return m_currentKeyBlock->isVisibleTo(const_cast<AddShortcutView *>(this)) ? m_currentKey->text() : QString();
}

QString AddShortcutView::enhancementErrorText() const
{
    // Empty while the enhancer reports no error, even if an earlier message still sits in the
    // label.
    return m_enhanceError->isVisibleTo(const_cast<AddShortcutView *>(this)) ? m_enhanceError->text() : QString();
}

bool AddShortcutView::isEnhancedBoxShown() const
{
    return m_enhancedBox->isVisibleTo(const_cast<AddShortcutView *>(this));
}

// Actions and life cycle ------------------------------------------------------------------

void AddShortcutView::save()
{
    // A blocker means the form is incomplete: the missing part is pointed out and nothing is
    // saved.
    if (const std::optional<ShortcutEditorState::SaveBlocker> blocker = m_state->refuseSave()) {
        showWhatIsMissing(*blocker);
        return;
    }
    const std::optional<Shortcut> record = m_state->saveShortcut();
    // With no record nothing was saved, so no signal is sent and the dialog stays open.
    if (!record)
        return;
    // A receiver of saved may close the dialog, which deletes it. The guard stops before any
    // member is touched after that.
    QPointer<AddShortcutView> self(this);
    Q_EMIT saved(*record);
    if (!self)
        return;
    // After the configured delay the success flag is cleared and the dialog closes, and closing
    // deletes it.
    Delay::after(m_services.closeAfterSave, this, [this] {
        m_state->setShowSaveSuccess(false);
        close();
    });
}

void AddShortcutView::showWhatIsMissing(const ShortcutEditorState::SaveBlocker &blocker)
{
    // The focus goes where the form is to be completed; that part already carries why as its
    // description, which the focus event takes to the screen reader. A press that leaves the
    // focus where it was is told by the announcement instead: heard once either way.
    QWidget *part = partControl(blocker.part);
    m_announcement->sayOrFocus(part, blocker.text);
    // The written reason comes into view with the control (the keys' box lies above its button).
    QWidget *written = blocker.part == ShortcutEditorState::FormPart::Keys ? m_keyErrorBox : noteLabel(blocker.part);
    // The written reason is scrolled to only when it is shown. The control is scrolled to last, so
    // it ends up in view even when both cannot fit.
    if (written->isVisibleTo(this))
        m_scroll->ensureWidgetVisible(written);
    m_scroll->ensureWidgetVisible(part);
}

void AddShortcutView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shows that come from the window system, such as restoring a minimised window, are ignored;
    // only shows the application asks for go on.
    if (event->spontaneous())
        return;
    // Runs on the first show only: the initial focus and the model fetch happen once.
    if (!m_appeared) {
        m_appeared = true;
        // The form starts at its first field: what the user types first is the name, and no
        // button (the close disc first of all) waits for a stray Space.
        m_name->setFocus(Qt::OtherFocusReason);
        launch(appearTask(), this);
    }
    // Every show the application asks for cancels any capture left running.
    m_capture->cancel();
}

void AddShortcutView::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Hiding the dialog from code ends a running capture, so it stops listening for keys.
    if (!event->spontaneous())
        m_capture->cancel();
}

void AddShortcutView::keyPressEvent(QKeyEvent *event)
{
    // While listening, Escape is a key to record, not a way out of the editor.
    if (m_capture->isCapturing()) {
        // Accepting every key stops QDialog from treating Escape as reject or Enter as a press of
        // the default button.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QCoro::Task<void> AddShortcutView::appearTask()
{
    QPointer<AddShortcutView> self(this);
    // The dialog may close and be deleted while the fetch is awaited; the guard below checks for
    // that before any member is used.
    co_await m_catalogue->fetchModels();
    if (!self)
        co_return;
    // The edited shortcut is loaded only after the catalogue is known, so its model can be matched
    // against the available models.
    if (const auto &editing = m_state->editingShortcut())
        m_state->loadShortcutForEditing(*editing, m_catalogue->availableModels(), m_catalogue->selectedModel());
    // Whatever model ends up selected goes through pickModel, the same slot a user's choice
    // reaches through modelSelected.
    if (const auto model = m_state->selectedModel())
        m_state->pickModel(*model);
}

} // namespace vantrel
