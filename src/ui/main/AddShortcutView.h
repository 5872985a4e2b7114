#pragma once

#include "shortcuts/Shortcut.h"
#include "ui/main/ShortcutEditorState.h"
#include "ui/main/MainWindowServices.h"

#include <QDialog>
#include <QPointer>

#include <QCoroTask>

#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QScrollArea;

namespace vantrel {

class Announcement;
class EditorButton;
class EditorOverlay;
class KeyCaptureSession;
class ModelManager;
class ModelSelector;
class OptionCard;
class PromptEnhancer;
class TokenLabel;

// The shortcut editor: a window-modal sheet of the main window in which the user creates a
// shortcut or changes one. It fills and checks the form (ShortcutEditorState), records the
// keys by pressing them (KeyCaptureSession), has the AI improve the prompt (PromptEnhancer)
// and picks the model (ModelSelector). A save hands the finished record to saved(); the
// caller stores it. The sheet deletes itself when it closes.
class AddShortcutView : public QDialog
{
    Q_OBJECT
public:
    AddShortcutView(const MainWindowServices &services, std::optional<Shortcut> editing, QList<Shortcut> existing,
                    QWidget *parent = nullptr);
    ~AddShortcutView() override;

    ShortcutEditorState *state() const { return m_state; }
    KeyCaptureSession *capture() const { return m_capture; }
    PromptEnhancer *enhancer() const { return m_enhancer; }
    ModelManager *catalogue() const { return m_catalogue; }
    ModelSelector *modelSelector() const { return m_modelSelector; }

    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *promptField() const { return m_prompt; }
    EditorButton *captureButton() const { return m_captureButton; }
    EditorButton *clearButton() const { return m_clearButton; }
    EditorButton *enhanceButton() const { return m_enhanceButton; }
    EditorButton *saveButton() const { return m_saveButton; }
    EditorButton *cancelButton() const { return m_cancelButton; }
    EditorButton *replaceButton() const { return m_replaceButton; }
    EditorButton *copyButton() const { return m_copyButton; }
    EditorButton *dismissEnhancedButton() const { return m_dismissEnhancedButton; }
    OptionCard *outputOption(OutputAction action) const;
    OptionCard *sharingToggle() const { return m_sharing; }
    // The sentence written beside a part of the form (the keys' box for the keys); empty while
    // none is shown.
    QString noteText(ShortcutEditorState::FormPart part) const;
    QString currentKeyText() const;
    QString enhancementErrorText() const;
    bool isEnhancedBoxShown() const;
    EditorOverlay *captureOverlay() const { return m_captureOverlay; }
    EditorOverlay *successOverlay() const { return m_successOverlay; }
    // Says what the form still needs when the save is pressed too early.
    Announcement *announcement() const { return m_announcement; }
    QScrollArea *scrollArea() const { return m_scroll; }

Q_SIGNALS:
    void saved(const vantrel::Shortcut &shortcut);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildBasicInformation();
    QWidget *buildKeyboardShortcut();
    QWidget *buildPromptTemplate();
    QWidget *buildConfiguration();
    QWidget *buildCommunitySharing();
    QWidget *buildActionButtons();
    QWidget *buildCaptureCard();
    QWidget *buildSuccessCard();
    QWidget *section(QWidget *header, QWidget *content, int spacing);
    void render();
    void renderCapture();
    void renderEnhancement();
    void save();
    void showWhatIsMissing(const ShortcutEditorState::SaveBlocker &blocker);
    // The control that stands for a part: where the focus goes to fix it.
    QWidget *partControl(ShortcutEditorState::FormPart part) const;
    // The label its sentence is written in.
    QLabel *noteLabel(ShortcutEditorState::FormPart part) const;
    QCoro::Task<void> appearTask();

    MainWindowServices m_services;
    ShortcutEditorState *m_state;
    ModelManager *m_catalogue;
    KeyCaptureSession *m_capture;
    PromptEnhancer *m_enhancer;
    bool m_appeared = false;

    QScrollArea *m_scroll = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_prompt = nullptr;
    TokenLabel *m_nameNote = nullptr;
    // What is wrong with the keys, or that they are still to be captured.
    QWidget *m_keyErrorBox = nullptr;
    TokenLabel *m_keyErrorText = nullptr;
    TokenLabel *m_promptNote = nullptr;
    TokenLabel *m_modelNote = nullptr;
    EditorButton *m_captureButton = nullptr;
    EditorButton *m_clearButton = nullptr;
    QWidget *m_currentKeyBlock = nullptr;
    QLabel *m_currentKey = nullptr;
    EditorButton *m_enhanceButton = nullptr;
    QWidget *m_enhancingRow = nullptr;
    TokenLabel *m_enhanceError = nullptr;
    QWidget *m_enhancedBox = nullptr;
    QLabel *m_enhancedText = nullptr;
    EditorButton *m_replaceButton = nullptr;
    EditorButton *m_copyButton = nullptr;
    EditorButton *m_dismissEnhancedButton = nullptr;
    ModelSelector *m_modelSelector = nullptr;
    // One card an action, in the actions' order.
    QList<std::pair<OutputAction, OptionCard *>> m_outputOptions;
    OptionCard *m_sharing = nullptr;
    EditorButton *m_cancelButton = nullptr;
    EditorButton *m_saveButton = nullptr;
    EditorOverlay *m_captureOverlay = nullptr;
    EditorButton *m_captureCancel = nullptr;
    QProgressBar *m_captureProgress = nullptr;
    EditorOverlay *m_successOverlay = nullptr;
    Announcement *m_announcement = nullptr;
};

} // namespace vantrel
