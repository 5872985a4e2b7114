/*
 * Holds the form state of the shortcut editor, for a new shortcut or one being edited, and turns
 * it into a Shortcut record on save. Every setter emits changed(). A change of the key label also
 * emits keySequenceChanged(), which reruns the duplicate and modifier check against the other
 * shortcuts passed in. Save blockers are computed per form part from the current fields.
 * refuseSave() marks the first one so note() can show it, and marks are dropped once a change
 * leaves their part without a problem.
 */
#include "ui/main/ShortcutEditorState.h"

#include "core/Console.h"
#include "shortcuts/ShortcutV2.h"
#include "ui/NameRule.h"

#include <QUuid>

namespace vantrel {

// User-facing messages for the key check and for each empty form part, returned through problem()
// and setKeyError().
const QString ShortcutEditorState::noModelText = QStringLiteral("Please select an AI model");
const QString ShortcutEditorState::modifierNeededText =
    QStringLiteral("Add Super, Ctrl, Alt or Shift: a single key alone would be taken from every application.");
const QString ShortcutEditorState::nameNeededText = QStringLiteral("Enter a name for the shortcut.");
const QString ShortcutEditorState::keysNeededText = QStringLiteral("Capture a key combination for the shortcut.");
const QString ShortcutEditorState::promptNeededText = QStringLiteral("Enter a prompt for the shortcut.");

ShortcutEditorState::ShortcutEditorState(std::optional<Shortcut> editing, QList<Shortcut> existing, Clock clock, QObject *parent)
    : QObject(parent)
    , m_editing(std::move(editing))
    , m_existing(std::move(existing))
    , m_clock(std::move(clock))
{
    // Connected first: the marks are settled before any view redraws.
    connect(this, &ShortcutEditorState::changed, this, &ShortcutEditorState::forgetMendedRefusals);
    connect(this, &ShortcutEditorState::keySequenceChanged, this, &ShortcutEditorState::checkForDuplicateShortcut);
}

// Names of the default shortcuts; a shortcut carrying one of them is never saved as shared.
const QStringList &ShortcutEditorState::seedShortcutNames()
{
    static const QStringList names{QStringLiteral("Quick TL;DR"), QStringLiteral("Email Polisher"), QStringLiteral("Ask Me Like I'm 5"),
                                   QStringLiteral("Question Generator"), QStringLiteral("Social Post Booster")};
    return names;
}

qint64 ShortcutEditorState::maxTokensFor(qint64 modelMaxTokens)
{
    // A quarter of the model's limit, held between 8192 and 32768: 128000 gives 32000, 200000
    // gives 32768, and 4096 gives 8192.
    return std::clamp<qint64>(modelMaxTokens / 4, 8192, 32768);
}

QString ShortcutEditorState::duplicateMessage(const QString &otherName)
{
    return QStringLiteral("This shortcut combination is already used by '") + otherName
        + QStringLiteral("'. Please choose a different combination.");
}

void ShortcutEditorState::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT changed();
}

void ShortcutEditorState::setPrompt(const QString &prompt)
{
    if (prompt == m_prompt)
        return;
    m_prompt = prompt;
    Q_EMIT changed();
}

void ShortcutEditorState::setSelectedModel(const std::optional<ModelInfo> &model)
{
    // Unlike the text setters, this always emits, even for the same model.
    m_selectedModel = model;
    Q_EMIT changed();
}

void ShortcutEditorState::pickModel(const ModelInfo &model)
{
    // The token limit is set before setSelectedModel() emits, so views redrawing on changed() see
    // the new limit together with the new model. setSelectedModel() alone leaves the limit as it
    // was.
    m_maxTokens = maxTokensFor(model.maxTokens);
    setSelectedModel(model);
}

void ShortcutEditorState::setKeySequence(const QString &keySequence)
{
    // Returning early on an equal label also skips keySequenceChanged, so the duplicate check runs
    // only when the label differs.
    if (keySequence == m_keySequence)
        return;
    m_keySequence = keySequence;
    Q_EMIT changed();
    Q_EMIT keySequenceChanged();
}

void ShortcutEditorState::setCapturedKeys(qint64 keyCode, qint64 modifiers, const QString &label)
{
    // The numbers are stored before the label so that the check keySequenceChanged triggers reads
    // them through keyStep().
    m_capturedKeyCode = keyCode;
    m_capturedModifiers = modifiers;
    if (label == m_keySequence) {
        // The same label again still names these numbers: check them.
        checkForDuplicateShortcut();
        Q_EMIT changed();
        return;
    }
    setKeySequence(label);
}

void ShortcutEditorState::clearKeys()
{
    // With the numbers zeroed, keyStep() falls back to the label, which is then emptied.
    m_capturedKeyCode = 0;
    m_capturedModifiers = 0;
    setKeySequence(QString());
    Q_EMIT changed();
}

void ShortcutEditorState::setOutputAction(OutputAction action)
{
    m_outputAction = action;
    Q_EMIT changed();
}

void ShortcutEditorState::toggleSharing()
{
    // Default shortcuts cannot have sharing turned on or off here.
    if (isSeedingShortcut())
        return;
    m_shareWithCommunity = !m_shareWithCommunity;
    Q_EMIT changed();
}

void ShortcutEditorState::setShowSaveSuccess(bool shown)
{
    m_showSaveSuccess = shown;
    Q_EMIT changed();
}

void ShortcutEditorState::setKeyError(const QString &text)
{
    m_keyError = text;
    Q_EMIT changed();
}

void ShortcutEditorState::loadShortcutForEditing(const Shortcut &s, const QList<ModelInfo> &available,
                                                 const std::optional<ModelInfo> &catalogueSelection)
{
    // Fields are written directly, without the setters, so the load ends in one changed() and at
    // most one key check. That check runs through setKeySequence() only if the stored label
    // differs from the current one.
    m_name = s.name;
    m_prompt = s.promptTemplate;
    // Used when the stored model is empty or unknown: the catalogue entry with the default model
    // id, or else the catalogue's own selection, which may be none.
    auto fallback = [&]() -> std::optional<ModelInfo> {
        for (const ModelInfo &m : available)
            if (m.id == defaultModelId)
                return m;
        return catalogueSelection;
    };
    std::optional<ModelInfo> chosen;
    if (s.llmModel.isEmpty()) {
        chosen = fallback();
    } else {
        for (const ModelInfo &m : available)
            if (m.id == s.llmModel) {
                chosen = m;
                break;
            }
        if (!chosen) {
            Console::line(QStringLiteral("⚠️ Model '%1' not found in available models, using default").arg(s.llmModel));
            chosen = fallback();
        }
    }
    m_selectedModel = chosen;
    m_outputAction = s.action;
    m_maxTokens = s.maxTokens;
    m_shareWithCommunity = s.shareWithCommunity;
    Console::line(QStringLiteral("📝 Loaded shortcut for editing: %1, model: %2")
                      .arg(s.name, chosen ? chosen->displayName : QStringLiteral("none")));
    Q_EMIT changed();
    setKeySequence(s.keySequence.value_or(QString()));
}

std::optional<KeyStep> ShortcutEditorState::keyStep() const
{
    // Numbers captured from a key press win; otherwise the first step of the parsed label stands
    // for the whole sequence.
    if (m_capturedKeyCode != 0)
        return KeyStep{m_capturedKeyCode, m_capturedModifiers};
    const QList<KeyStep> steps = KeyHelpers::parseSequenceLabels(m_keySequence);
    if (steps.isEmpty())
        return std::nullopt;
    return steps.first();
}

std::optional<Shortcut> ShortcutEditorState::clashWith(const KeyStep &step) const
{
    // When editing, the shortcut's own stored record is skipped, so keeping its keys is not a
    // clash.
    const std::optional<QString> ownId = m_editing ? std::optional<QString>(m_editing->id) : std::nullopt;
    // Only the key code and modifiers are compared, and the first stored shortcut that matches is
    // returned.
    for (const Shortcut &s : m_existing)
        if ((!ownId || s.id != *ownId) && s.keyCode == step.keyCode && s.modifiers == step.modifiers)
            return s;
    return std::nullopt;
}

bool ShortcutEditorState::needsModifier() const
{
    // Sequences of several steps are watched, never grabbed: any key may start one.
    if (KeyHelpers::parseSequenceLabels(m_keySequence).size() > 1)
        return false;
    const std::optional<KeyStep> step = keyStep();
    if (!step || m_keySequence.isEmpty())
        return false;
    // A single step needs a modifier unless it is a function key: a plain letter alone is flagged,
    // a function key alone is not.
    return (step->modifiers & KeyHelpers::modifierMask) == 0 && !KeyHelpers::isFunctionKey(step->keyCode);
}

void ShortcutEditorState::checkForDuplicateShortcut()
{
    QString text;
    const std::optional<KeyStep> step = keyStep();
    // The pair (0, 0) is not checked for clashes here.
    if (step && (step->keyCode != 0 || step->modifiers != 0)) {
        if (const auto other = clashWith(*step))
            text = duplicateMessage(other->name);
    }
    // A clash message takes precedence. setKeyError() is called every time, so an empty text
    // clears an earlier error.
    if (text.isEmpty() && needsModifier())
        text = modifierNeededText;
    setKeyError(text);
}

std::optional<Shortcut> ShortcutEditorState::saveShortcut()
{
    // The save button stays pressable for the keyboard while the form is incomplete; this is
    // the guard.
    if (!canSave() || !m_selectedModel)
        return std::nullopt;
    // The keys are checked once more as they are saved: unlike the check on a change, the pair
    // (0, 0) of a key without a code takes part.
    const KeyStep step = keyStep().value_or(KeyStep{});
    if (const auto other = clashWith(step)) {
        setKeyError(duplicateMessage(other->name));
        return std::nullopt;
    }
    if (needsModifier()) {
        setKeyError(modifierNeededText);
        return std::nullopt;
    }

    const bool editing = m_editing.has_value();
    Shortcut record;
    // A new shortcut gets a fresh UUID in upper case without braces; an edited one keeps its id
    // and creation time.
    record.id = editing ? m_editing->id : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    record.userId = std::nullopt;
    record.name = m_name;
    record.keyCode = step.keyCode;
    record.modifiers = step.modifiers;
    record.scope = QStringLiteral("global");
    record.scopedBundles = std::nullopt;
    record.promptTemplate = m_prompt;
    record.llmModel = m_selectedModel->id;
    // Temperature is fixed at 0.7 and scope at global for every saved shortcut; the output format
    // follows from the action.
    record.temperature = 0.7;
    record.maxTokens = m_maxTokens;
    record.action = m_outputAction;
    record.outputFormat = OutputActions::format(m_outputAction);
    record.createdAt = editing ? m_editing->createdAt : toISOString(m_clock());
    record.updatedAt = toISOString(m_clock());
    record.keySequence = m_keySequence;
    // Default shortcuts are never shared, whatever the flag says, by their stored name or
    // the name they are saved under.
    const bool seedName = isSeedingShortcut() || seedShortcutNames().contains(m_name);
    record.shareWithCommunity = m_shareWithCommunity && !seedName;
    // A successful save also sets the success flag, which emits changed().
    setShowSaveSuccess(true);
    return record;
}

bool ShortcutEditorState::nameIsStored() const
{
    // The length limit is for names given in this editor. Longer names were saved before it
    // existed, and other clients of the account may still save them: such a name, left as it is
    // (or put back exactly), goes back unchanged, or a change to the prompt, keys or model would
    // first need a rename the user never asked for.
    return m_editing && m_name == m_editing->name;
}

bool ShortcutEditorState::isSeedingShortcut() const
{
    // For an edited shortcut the stored name decides, so renaming a default shortcut does not make
    // it shareable; a new one is judged by the name typed.
    return seedShortcutNames().contains(m_editing ? m_editing->name : m_name);
}

std::optional<ShortcutEditorState::SaveBlocker> ShortcutEditorState::problem(FormPart part) const
{
    // Raw texts: a name of blanks counts as filled.
    switch (part) {
    case FormPart::Name:
        if (m_name.isEmpty())
            return SaveBlocker{part, nameNeededText};
        if (nameIsStored())
            return std::nullopt;
        // Length is judged by NameRule only for names not kept unchanged from the stored record.
        if (const std::optional<QString> tooLong = NameRule::lengthProblem(m_name))
            return SaveBlocker{part, *tooLong, true};
        return std::nullopt;
    case FormPart::Keys:
        // A key error takes precedence over a missing key label.
        if (!m_keyError.isEmpty())
            return SaveBlocker{part, m_keyError, true};
        if (m_keySequence.isEmpty())
            return SaveBlocker{part, keysNeededText};
        return std::nullopt;
    case FormPart::Prompt:
        if (m_prompt.isEmpty())
            return SaveBlocker{part, promptNeededText};
        return std::nullopt;
    case FormPart::Model:
        if (!m_selectedModel)
            return SaveBlocker{part, noModelText};
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ShortcutEditorState::SaveBlocker> ShortcutEditorState::saveBlocker() const
{
    // The first part in formParts order that has a problem is the one reported.
    for (const FormPart part : formParts)
        if (std::optional<SaveBlocker> blocker = problem(part))
            return blocker;
    return std::nullopt;
}

std::optional<ShortcutEditorState::SaveBlocker> ShortcutEditorState::refuseSave()
{
    std::optional<SaveBlocker> blocker = saveBlocker();
    // changed() fires only when mark() returns true.
    if (blocker && m_refused.mark(blocker->part))
        Q_EMIT changed();
    return blocker;
}

QString ShortcutEditorState::note(FormPart part) const
{
    // The refusal record decides from the part's current problem what note, if any, to show.
    return m_refused.note(part, problem(part));
}

void ShortcutEditorState::forgetMendedRefusals()
{
    // Each marked part whose problem() now returns none has its mark removed; this runs on every
    // changed().
    m_refused.forgetMended([this](FormPart part) { return !problem(part); });
}

} // namespace vantrel
