#pragma once

#include "execution/ModelInfo.h"
#include "shortcuts/KeyHelpers.h"
#include "shortcuts/Shortcut.h"
#include "ui/RefusalMarks.h"

#include <QDateTime>
#include <QObject>

#include <array>
#include <functional>
#include <optional>

namespace vantrel {

// The shortcut editor's form and its rules, without any widget: the fields the user fills,
// the key step they name, the clash check against the user's other shortcuts, the rule that
// keeps default shortcuts private, the token limit taken from the model, and the record a
// save builds. The editor's sections show this state and change it; nothing else does.
class ShortcutEditorState : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    ShortcutEditorState(std::optional<Shortcut> editing, QList<Shortcut> existing, Clock clock, QObject *parent = nullptr);

    // Inputs.
    bool isEditing() const { return m_editing.has_value(); }
    const std::optional<Shortcut> &editingShortcut() const { return m_editing; }
    const QList<Shortcut> &existingShortcuts() const { return m_existing; }

    // The form.
    QString name() const { return m_name; }
    void setName(const QString &name);
    QString prompt() const { return m_prompt; }
    void setPrompt(const QString &prompt);
    std::optional<ModelInfo> selectedModel() const { return m_selectedModel; }
    // The model shown as chosen (the picker's binding).
    void setSelectedModel(const std::optional<ModelInfo> &model);
    // The user picks a model: it becomes the choice and sets the token limit.
    void pickModel(const ModelInfo &model);
    QString keySequence() const { return m_keySequence; }
    // Any change of the keys runs the clash check.
    void setKeySequence(const QString &keySequence);
    // A combination taken by key capture: its numbers and its label.
    void setCapturedKeys(qint64 keyCode, qint64 modifiers, const QString &label);
    // "Clear": no keys at all.
    void clearKeys();
    qint64 capturedKeyCode() const { return m_capturedKeyCode; }
    qint64 capturedModifiers() const { return m_capturedModifiers; }
    qint64 maxTokens() const { return m_maxTokens; }
    // A new shortcut starts on the popup; an edited one on its own action.
    OutputAction outputAction() const { return m_outputAction; }
    void setOutputAction(OutputAction action);
    bool shareWithCommunity() const { return m_shareWithCommunity; }
    // Flips sharing; does nothing for a default shortcut.
    void toggleSharing();
    // What is wrong with the keys (another shortcut holds them, a single key needs a
    // modifier); while it is set, saving is locked.
    QString keyError() const { return m_keyError; }
    bool showSaveSuccess() const { return m_showSaveSuccess; }
    void setShowSaveSuccess(bool shown);

    // Copies an edited shortcut into the form, choosing its model from the catalogue's list
    // (the default model, else the catalogue's choice, when its own is not listed).
    void loadShortcutForEditing(const Shortcut &shortcut, const QList<ModelInfo> &available,
                                const std::optional<ModelInfo> &catalogueSelection);

    // The combination the form names: the captured one, else the first step of the label.
    std::optional<KeyStep> keyStep() const;
    void checkForDuplicateShortcut();
    // Builds the record, or sets the error text and gives none.
    std::optional<Shortcut> saveShortcut();

    // Whether the shortcut carries a default shortcut's name (an edited one: its stored name).
    bool isSeedingShortcut() const;
    // The parts of the form a save needs, in the order they are drawn.
    enum class FormPart { Name, Keys, Prompt, Model };
    static constexpr std::array<FormPart, 4> formParts{FormPart::Name, FormPart::Keys, FormPart::Prompt, FormPart::Model};
    // What keeps a part, or the form, from being saved: the part to fix and the sentence that
    // says so. `fault`: what was entered breaks a rule (a clash, a name too long), shown as soon
    // as it is entered; otherwise the part is still to be filled in, and is named beside it
    // once a save was refused.
    struct SaveBlocker {
        FormPart part;
        QString text;
        bool fault = false;
    };
    // What keeps `part` from being saved; none when it is complete.
    std::optional<SaveBlocker> problem(FormPart part) const;
    // The first part to fix, in drawn order; none when every part is complete.
    std::optional<SaveBlocker> saveBlocker() const;
    bool canSave() const { return !saveBlocker(); }
    // A press of the save while the form is incomplete: the part to fix is marked, so that its
    // reason is written beside it until the part is mended. Gives what blocks the save.
    std::optional<SaveBlocker> refuseSave();
    // The sentence written beside `part`: its fault, or what it still needs once a save was
    // refused for it; empty otherwise.
    QString note(FormPart part) const;

    static const QStringList &seedShortcutNames();
    // A quarter of the model's limit, kept between 8192 and 32768.
    static qint64 maxTokensFor(qint64 modelMaxTokens);
    static QString duplicateMessage(const QString &otherName);
    static const QString noModelText;
    static const QString modifierNeededText;
    static const QString nameNeededText;
    static const QString keysNeededText;
    static const QString promptNeededText;

Q_SIGNALS:
    // Any field changed: the sections redraw.
    void changed();
    void keySequenceChanged();

private:
    std::optional<Shortcut> clashWith(const KeyStep &step) const;
    // The form's name is the edited shortcut's stored name, not one typed or pasted here.
    bool nameIsStored() const;
    // A single combination without a modifier that is no function key.
    bool needsModifier() const;
    void setKeyError(const QString &text);
    // A part marked by a refused save loses its mark once it is complete.
    void forgetMendedRefusals();

    std::optional<Shortcut> m_editing;
    QList<Shortcut> m_existing;
    Clock m_clock;
    QString m_name;
    QString m_prompt;
    std::optional<ModelInfo> m_selectedModel;
    QString m_keySequence;
    qint64 m_maxTokens = 8192;
    OutputAction m_outputAction = OutputAction::Popup;
    qint64 m_capturedKeyCode = 0;
    qint64 m_capturedModifiers = 0;
    QString m_keyError;
    RefusalMarks<FormPart, formParts.size()> m_refused;
    bool m_shareWithCommunity = false;
    bool m_showSaveSuccess = false;
};

} // namespace vantrel
