#include "FocusEventLog.h"
#include "MainWindowTesting.h"

#include "StandInGeneration.h"

#include "core/Console.h"
#include "core/Json.h"
#include "core/Launch.h"
#include "execution/ModelManager.h"
#include "platform/fake/FakeKeyTap.h"
#include "platform/fake/FakePasteboard.h"
#include "ui/design/Announcement.h"
#include "ui/design/EditorButton.h"
#include "ui/design/PrimaryButton.h"
#include "ui/main/AddShortcutView.h"
#include "ui/main/EditorOverlay.h"
#include "ui/main/KeyCaptureSession.h"
#include "ui/main/MainHeader.h"
#include "ui/main/ModelGrouping.h"
#include "ui/main/ModelRowButton.h"
#include "ui/main/ModelSelector.h"
#include "ui/main/ModelSelectorHeader.h"
#include "ui/main/ModelSheet.h"
#include "ui/main/OptionCard.h"
#include "ui/main/PromptEnhancer.h"
#include "ui/main/ShortcutEditorState.h"
#include "ui/NameRule.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

const QDateTime start(QDate(2025, 5, 1), QTime(9, 0), Qt::UTC);

Shortcut stored(const QString &id, const QString &name, const QString &keys, qint64 keyCode, qint64 modifiers)
{
    Shortcut s;
    s.id = id;
    s.name = name;
    s.keySequence = keys;
    s.keyCode = keyCode;
    s.modifiers = modifiers;
    s.promptTemplate = QStringLiteral("Fix this:");
    s.llmModel = QStringLiteral("gemini-2.5-flash");
    s.createdAt = QStringLiteral("2024-01-01T00:00:00.000Z");
    return s;
}

ModelInfo model(const QString &id, const QString &displayName = {}, qint64 maxTokens = 8192)
{
    ModelInfo m;
    m.id = id;
    m.name = id;
    m.displayName = displayName.isEmpty() ? id : displayName;
    m.maxTokens = maxTokens;
    return m;
}

// A form that is ready to save but for what a row of a table changes.
ShortcutEditorState *filled(QObject *parent, std::optional<Shortcut> editing = std::nullopt, QList<Shortcut> existing = {})
{
    auto *state = new ShortcutEditorState(std::move(editing), std::move(existing), [] { return start; }, parent);
    state->setName(QStringLiteral("Polish"));
    state->setPrompt(QStringLiteral("Polish this:"));
    state->setSelectedModel(ModelInfo::defaultModel());
    return state;
}

// The editor over a shown main-window host, as the list opens it; activate() shows it and
// waits until it has the keyboard.
struct EditorOnHost {
    EditorOnHost(const MainWindowServices &services, std::optional<Shortcut> editing, QList<Shortcut> existing)
    {
        host.resize(1000, 900);
        host.show();
        editor = new AddShortcutView(services, std::move(editing), std::move(existing), &host);
    }
    [[nodiscard]] bool activate()
    {
        editor->show();
        editor->activateWindow();
        return QTest::qWaitForWindowActive(editor);
    }

    QWidget host;
    QPointer<AddShortcutView> editor;
};

} // namespace

class ShortcutEditorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void maxTokenRule_data();
    void maxTokenRule();
    void keyRules_data();
    void keyRules();
    void savedRecord();
    void theModelIsItsOwnPart();
    void defaultShortcutsAreNeverShared();
    void loadingAnEditedShortcut();
    void nameLimitIsForNamesGivenHere_data();
    void nameLimitIsForNamesGivenHere();
    void outputActionOfAStoredShortcut_data();
    void outputActionOfAStoredShortcut();
    void providersAndGroups_data();
    void providersAndGroups();
    void modelPickerAgainstTheBackend();
    void keyCaptureThroughTheKeyTap();
    void keyCaptureRunsOutAndCancels();
    void enhancementSuccess();
    void enhancementFailureIsShown();
    void createAndEditThroughTheMainWindow();
    void editorOpensOnItsNameField();
    void saveSaysWhatIsMissing_data();
    void saveSaysWhatIsMissing();
    void modelRefusalPointsAtTheModel();
    void outputChoiceTakesOneFocusEvent_data();
    void outputChoiceTakesOneFocusEvent();
    void captureKeepsTheFocusOffTheForm();
    void pastedLongNameIsRefusedWhole();
    void closingAnEmptyListOpensTheSheet();
};

void ShortcutEditorTest::maxTokenRule_data()
{
    QTest::addColumn<qint64>("model");
    QTest::addColumn<qint64>("limit");
    QTest::newRow("zero") << qint64(0) << qint64(8192);
    QTest::newRow("negative") << qint64(-5) << qint64(8192);
    QTest::newRow("32768") << qint64(32768) << qint64(8192);
    QTest::newRow("40000") << qint64(40000) << qint64(10000);
    QTest::newRow("65536") << qint64(65536) << qint64(16384);
    QTest::newRow("131072") << qint64(131072) << qint64(32768);
    QTest::newRow("a million") << qint64(1000000) << qint64(32768);
}

void ShortcutEditorTest::maxTokenRule()
{
    QFETCH(qint64, model);
    QFETCH(qint64, limit);
    QCOMPARE(ShortcutEditorState::maxTokensFor(model), limit);
}

// The key step the form names, checked when the keys change and again at save.
void ShortcutEditorTest::keyRules_data()
{
    QTest::addColumn<bool>("editingOther");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("error"); // at the change; "clash" names the other shortcut
    QTest::addColumn<bool>("saves");
    QTest::newRow("free combination") << false << "⌘+⇧+P" << "" << true;
    QTest::newRow("another shortcut's combination") << false << "⌘+K" << "clash" << false;
    QTest::newRow("own combination while editing it") << true << "⌘+K" << "" << true;
    QTest::newRow("sequence starting with a taken step") << false << "⌘+K,⌘+C" << "clash" << false;
    QTest::newRow("letter alone") << false << "J" << "modifier" << false;
    QTest::newRow("A alone is code 0 and mask 0") << false << "A" << "modifier" << false;
    QTest::newRow("function key alone") << false << "Key(96)" << "" << true;
    QTest::newRow("sequence of bare letters is watched, not grabbed") << false << "G,G" << "" << true;
}

void ShortcutEditorTest::keyRules()
{
    QFETCH(bool, editingOther);
    QFETCH(QString, keys);
    QFETCH(QString, error);
    QFETCH(bool, saves);
    QObject owner;
    const Shortcut other = stored(QStringLiteral("other"), QStringLiteral("Summarize"), QStringLiteral("⌘+K"), 40, 256);
    ShortcutEditorState *state = filled(&owner, editingOther ? std::optional<Shortcut>(other) : std::nullopt, {other});
    state->setKeySequence(keys);
    if (error == QLatin1String("clash"))
        QCOMPARE(state->keyError(), ShortcutEditorState::duplicateMessage(QStringLiteral("Summarize")));
    else if (error == QLatin1String("modifier"))
        QCOMPARE(state->keyError(), ShortcutEditorState::modifierNeededText);
    else
        QCOMPARE(state->keyError(), QString());
    QCOMPARE(state->canSave(), error.isEmpty());
    QCOMPARE(state->saveShortcut().has_value(), saves);
}

void ShortcutEditorTest::savedRecord()
{
    QObject owner;
    ShortcutEditorState *added = filled(&owner);
    added->setCapturedKeys(40, 768, QStringLiteral("⌘+⇧+K"));
    added->setOutputAction(OutputAction::Clipboard);
    const Shortcut fresh = *added->saveShortcut();
    QCOMPARE(fresh.action, OutputAction::Clipboard);
    QCOMPARE(fresh.id.size(), 36);
    QCOMPARE(fresh.keyCode, 40);
    QCOMPARE(fresh.modifiers, 768);
    QCOMPARE(fresh.keySequence, std::optional<QString>(QStringLiteral("⌘+⇧+K")));
    QCOMPARE(fresh.scope, QStringLiteral("global"));
    QCOMPARE(fresh.temperature, 0.7);
    QVERIFY(!fresh.userId && !fresh.scopedBundles);
    QCOMPARE(fresh.llmModel, QStringLiteral("gemini-2.5-flash"));
    QCOMPARE(fresh.outputFormat, QStringLiteral("clipboard"));
    QCOMPARE(fresh.createdAt, QStringLiteral("2025-05-01T09:00:00.000Z"));
    QCOMPARE(fresh.updatedAt, fresh.createdAt);
    QVERIFY(added->showSaveSuccess());

    // An edit keeps the id and the creation time.
    const Shortcut old = stored(QStringLiteral("keep-me"), QStringLiteral("Old"), QStringLiteral("⌘+O"), 31, 256);
    ShortcutEditorState *edited = filled(&owner, old, {old});
    edited->setKeySequence(QStringLiteral("⌘+O"));
    const Shortcut saved = *edited->saveShortcut();
    QCOMPARE(saved.id, QStringLiteral("keep-me"));
    QCOMPARE(saved.createdAt, old.createdAt);
    QCOMPARE(saved.updatedAt, QStringLiteral("2025-05-01T09:00:00.000Z"));
    QCOMPARE(saved.outputFormat, QStringLiteral("text"));
}

// A form complete but for its model is refused for the model, never for its keys: the keys'
// error stays theirs, and choosing a model is all it takes.
void ShortcutEditorTest::theModelIsItsOwnPart()
{
    ShortcutEditorState state(std::nullopt, {}, [] { return start; });
    state.setName(QStringLiteral("N"));
    state.setPrompt(QStringLiteral("P"));
    state.setKeySequence(QStringLiteral("⌘+N"));
    const auto blocker = state.saveBlocker();
    QVERIFY(blocker);
    QCOMPARE(blocker->part, ShortcutEditorState::FormPart::Model);
    QCOMPARE(blocker->text, ShortcutEditorState::noModelText);
    // Nothing is written before a save is refused; then it is written beside the model.
    QCOMPARE(state.note(ShortcutEditorState::FormPart::Model), QString());
    QVERIFY(!state.saveShortcut());
    QCOMPARE(state.refuseSave()->part, ShortcutEditorState::FormPart::Model);
    QCOMPARE(state.note(ShortcutEditorState::FormPart::Model), ShortcutEditorState::noModelText);
    QCOMPARE(state.keyError(), QString());
    QCOMPARE(state.note(ShortcutEditorState::FormPart::Keys), QString());
    state.pickModel(model(QStringLiteral("gemini-2.5-pro"), {}, 1000000));
    QCOMPARE(state.note(ShortcutEditorState::FormPart::Model), QString());
    QVERIFY(state.canSave());
    QCOMPARE(state.maxTokens(), 32768);
    QVERIFY(state.saveShortcut());
}

void ShortcutEditorTest::defaultShortcutsAreNeverShared()
{
    QObject owner;
    // A new shortcut named like a default cannot be shared.
    ShortcutEditorState *seed = filled(&owner);
    seed->setName(QStringLiteral("Email Polisher"));
    seed->setKeySequence(QStringLiteral("⌘+E"));
    QVERIFY(seed->isSeedingShortcut());
    seed->toggleSharing();
    QVERIFY(!seed->shareWithCommunity());

    // Sharing turned on first and the name changed afterwards: the record still goes out private.
    ShortcutEditorState *renamed = filled(&owner);
    renamed->setKeySequence(QStringLiteral("⌘+E"));
    renamed->toggleSharing();
    renamed->setName(QStringLiteral("Email Polisher"));
    QVERIFY(renamed->shareWithCommunity());
    QCOMPARE(renamed->saveShortcut()->shareWithCommunity, false);

    // An edited default keeps its stored name's rule whatever the form says.
    Shortcut booster = stored(QStringLiteral("b"), QStringLiteral("Social Post Booster"), QStringLiteral("⌘+B"), 11, 256);
    booster.shareWithCommunity = true;
    ShortcutEditorState *edited = filled(&owner, booster, {booster});
    edited->loadShortcutForEditing(booster, {ModelInfo::defaultModel()}, std::nullopt);
    edited->setName(QStringLiteral("My booster"));
    QVERIFY(edited->isSeedingShortcut());
    QCOMPARE(edited->saveShortcut()->shareWithCommunity, false);

    // Any other name shares as asked.
    ShortcutEditorState *plain = filled(&owner);
    plain->setKeySequence(QStringLiteral("⌘+P"));
    plain->toggleSharing();
    QCOMPARE(plain->saveShortcut()->shareWithCommunity, true);
}

void ShortcutEditorTest::loadingAnEditedShortcut()
{
    QObject owner;
    const QList<ModelInfo> listed{model(QStringLiteral("gemini-2.5-pro")), model(QStringLiteral("gemini-2.5-flash"))};
    Shortcut s = stored(QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("⌘+X"), 7, 256);
    s.action = OutputAction::Clipboard;
    s.maxTokens = 12345;
    s.llmModel = QStringLiteral("gone-model");
    ShortcutEditorState state(s, {s}, [] { return start; });
    state.loadShortcutForEditing(s, listed, model(QStringLiteral("catalogue-choice")));
    QCOMPARE(state.selectedModel()->id, QStringLiteral("gemini-2.5-flash"));
    QCOMPARE(state.outputAction(), OutputAction::Clipboard);
    QCOMPARE(state.maxTokens(), 12345);
    QCOMPARE(state.keySequence(), QStringLiteral("⌘+X"));
    QCOMPARE(state.keyError(), QString()); // its own combination
    // Without the default model listed the catalogue's choice stands in.
    ShortcutEditorState other(s, {s}, [] { return start; });
    other.loadShortcutForEditing(s, {model(QStringLiteral("gemini-2.5-pro"))}, model(QStringLiteral("catalogue-choice")));
    QCOMPARE(other.selectedModel()->id, QStringLiteral("catalogue-choice"));
}

void ShortcutEditorTest::nameLimitIsForNamesGivenHere_data()
{
    QTest::addColumn<QString>("storedName"); // null: a new shortcut
    QTest::addColumn<QStringList>("typed");  // the names given in the form, in order
    QTest::addColumn<QString>("change");     // what else the user changes: prompt, keys or model
    QTest::addColumn<bool>("saves");
    // Saved before the limit, or by another client of the account.
    const QString longStored = QStringLiteral("Weekly report for the leadership team, ").repeated(4);
    // 100 user-perceived characters in 200 UTF-16 units.
    const QString hundred = QStringLiteral("e\u0301").repeated(100);
    QTest::newRow("stored long name untouched, prompt changed") << longStored << QStringList{} << "prompt" << true;
    QTest::newRow("stored long name untouched, keys changed") << longStored << QStringList{} << "keys" << true;
    QTest::newRow("stored long name untouched, model changed") << longStored << QStringList{} << "model" << true;
    QTest::newRow("stored long name edited, still over the limit")
        << longStored << QStringList{longStored.chopped(1)} << "prompt" << false;
    QTest::newRow("stored long name edited, then put back exactly")
        << longStored << QStringList{longStored.chopped(1), longStored} << "prompt" << true;
    QTest::newRow("stored long name shortened to the limit") << longStored << QStringList{hundred} << "prompt" << true;
    QTest::newRow("stored short name, long name pasted") << QStringLiteral("Report") << QStringList{longStored} << "prompt" << false;
    QTest::newRow("new shortcut, long name typed") << QString() << QStringList{longStored} << "prompt" << false;
    QTest::newRow("new shortcut, exactly 100 characters") << QString() << QStringList{hundred} << "prompt" << true;
    QTest::newRow("new shortcut, 101 characters") << QString() << QStringList{hundred + QStringLiteral("e")} << "prompt" << false;
}

// The name limit refuses what the user typed or pasted in this editor. A stored name that is
// already longer is left alone: it saves unchanged with any other change, and only a name
// edited here (still over the limit) is refused.
void ShortcutEditorTest::nameLimitIsForNamesGivenHere()
{
    QFETCH(QString, storedName);
    QFETCH(QStringList, typed);
    QFETCH(QString, change);
    QFETCH(bool, saves);
    QObject owner;
    ShortcutEditorState *state = nullptr;
    if (storedName.isNull()) {
        state = filled(&owner);
        state->setKeySequence(QStringLiteral("⌘+L"));
    } else {
        const Shortcut old = stored(QStringLiteral("kept"), storedName, QStringLiteral("⌘+L"), 37, 256);
        state = new ShortcutEditorState(old, {old}, [] { return start; }, &owner);
        state->loadShortcutForEditing(old, {ModelInfo::defaultModel(), model(QStringLiteral("gemini-2.5-pro"))}, std::nullopt);
    }
    for (const QString &name : typed)
        state->setName(name);
    if (change == QLatin1String("prompt"))
        state->setPrompt(QStringLiteral("Shorter, please:"));
    else if (change == QLatin1String("keys"))
        state->setKeySequence(QStringLiteral("⌘+⇧+L"));
    else
        state->pickModel(model(QStringLiteral("gemini-2.5-pro"), {}, 1000000));

    const QString name = state->name();
    const std::optional<QString> tooLong = NameRule::lengthProblem(name);
    QCOMPARE(state->canSave(), saves);
    // A refused name says so at once, beside the name.
    QCOMPARE(state->note(ShortcutEditorState::FormPart::Name), saves ? QString() : tooLong.value_or(QStringLiteral("(fits)")));
    const std::optional<Shortcut> record = state->saveShortcut();
    QCOMPARE(record.has_value(), saves);
    if (record)
        QCOMPARE(record->name, typed.isEmpty() ? storedName : typed.last());
}

void ShortcutEditorTest::outputActionOfAStoredShortcut_data()
{
    QTest::addColumn<QJsonValue>("value"); // undefined: the stored record has no action
    QTest::addColumn<bool>("hasRecord");   // false: a new shortcut, no record at all
    QTest::addColumn<int>("action");       // refused: the record never reaches the editor
    const int refused = -1;
    QTest::newRow("popup") << QJsonValue("popup") << true << int(OutputAction::Popup);
    QTest::newRow("clipboard") << QJsonValue("clipboard") << true << int(OutputAction::Clipboard);
    QTest::newRow("capital C") << QJsonValue("Clipboard") << true << refused;
    QTest::newRow("another word") << QJsonValue("notification") << true << refused;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << true << refused;
    QTest::newRow("new shortcut") << QJsonValue(QJsonValue::Undefined) << false << int(OutputAction::Popup);
}

// The editor opens on the action the stored record names and saves it back as the same text;
// a record whose action is none of the actions is refused before any form could guess one.
void ShortcutEditorTest::outputActionOfAStoredShortcut()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, hasRecord);
    QFETCH(int, action);
    QObject owner;
    std::optional<Shortcut> editing;
    if (hasRecord) {
        QJsonObject json = stored(QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("⌘+X"), 7, 256).toJson();
        if (value.isUndefined())
            json.remove(QStringLiteral("action"));
        else
            json.insert(QStringLiteral("action"), value);
        ConsoleCapture console;
        try {
            editing = Shortcut::fromJson(json);
        } catch (const JsonDecodeError &) {
        }
        QCOMPARE(editing.has_value(), action >= 0);
        QCOMPARE(console.contains(QStringLiteral("OutputAction: refused")), action < 0);
        if (action < 0)
            return;
    }
    ShortcutEditorState *state = filled(&owner, editing, editing ? QList<Shortcut>{*editing} : QList<Shortcut>{});
    if (editing)
        state->loadShortcutForEditing(*editing, {ModelInfo::defaultModel()}, std::nullopt);
    state->setKeySequence(QStringLiteral("⌘+P"));
    QCOMPARE(state->outputAction(), OutputAction(action));
    const std::optional<Shortcut> saved = state->saveShortcut();
    QVERIFY(saved);
    QCOMPARE(saved->action, OutputAction(action));
    QCOMPARE(saved->toJson().value(QStringLiteral("action")), QJsonValue(wire::word(OutputAction(action))));
    if (hasRecord)
        QCOMPARE(saved->toJson().value(QStringLiteral("action")), value);
}

void ShortcutEditorTest::providersAndGroups_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("provider");
    QTest::newRow("o4-mini") << "o4-mini" << "OpenAI";
    QTest::newRow("o3-mini") << "o3-mini" << "Other";
    QTest::newRow("GPT-4o") << "GPT-4o" << "OpenAI";
    QTest::newRow("models/gemini-pro") << "models/gemini-pro" << "Gemini";
    QTest::newRow("google/gemma-2") << "google/gemma-2" << "Gemini";
    QTest::newRow("metaphor-1") << "metaphor-1" << "Meta (Llama)";
    QTest::newRow("galaxai") << "galaxai" << "Grok";
    QTest::newRow("gemini and openai") << "openai-gemini-bridge" << "Gemini";
    QTest::newRow("claude") << "claude-3-haiku" << "Anthropic";
}

void ShortcutEditorTest::providersAndGroups()
{
    QFETCH(QString, id);
    QFETCH(QString, provider);
    QCOMPARE(ModelGrouping::detectProvider(id), provider);
    if (QTest::currentDataTag() != QLatin1String("claude"))
        return;
    // Once: the fixed provider order, names compared without case, ties in catalogue order.
    const QList<ModelGroup> groups = ModelGrouping::groups({model("x-1", "zeta"), model("gpt-4o", "GPT-4o"), model("gemini-b", "beta"),
                                                            model("gemini-a", "Alpha"), model("gemini-c", "alpha"),
                                                            model("claude-3", "Claude")});
    QStringList providers;
    for (const ModelGroup &g : groups)
        providers.append(g.provider);
    QCOMPARE(providers, (QStringList{"OpenAI", "Gemini", "Anthropic", "Other"}));
    QCOMPARE(groups[1].models[0].id, QStringLiteral("gemini-a"));
    QCOMPARE(groups[1].models[1].id, QStringLiteral("gemini-c"));
    QCOMPARE(groups[1].models[2].id, QStringLiteral("gemini-b"));
    // The icon test is case-sensitive: GPT-4o is OpenAI's but gets the plain tile.
    QCOMPARE(ModelGrouping::iconFor(model("GPT-4o"), QPalette()).symbol, "cpu"_sym);
    QCOMPARE(ModelGrouping::iconFor(model("gpt-4o"), QPalette()).symbol, "brain.head.profile"_sym);
    QCOMPARE(ModelGrouping::iconFor(model("models/gemini-pro"), QPalette()).symbol, "cpu"_sym);
}

void ShortcutEditorTest::modelPickerAgainstTheBackend()
{
    MainWindowFixture w;
    auto &billing = w.world.backend().module<StandInBilling>();
    billing.models.append(QJsonObject{{"id", "gpt-4o"}, {"display_name", "GPT-4o"}, {"multiplier_in", 2}, {"multiplier_out", 4},
                                      {"max_tokens_per_request", 128000}, {"enabled", true}});
    QWidget host;
    auto *catalogue = w.services.makeModelManager(&host);
    auto *picker = new ModelSelector(catalogue, &host);
    std::optional<ModelInfo> bound;
    QList<QString> picks;
    QObject::connect(picker, &ModelSelector::selectedModelChanged, &host, [&](const std::optional<ModelInfo> &m) { bound = m; });
    QObject::connect(picker, &ModelSelector::modelSelected, &host, [&](const ModelInfo &m) { picks.append(m.id); });
    host.resize(600, 500);
    host.show();
    // Shown with nothing bound: after the load the binding takes the catalogue's choice.
    QVERIFY(waitUntil([&] { return bound.has_value(); }));
    QCOMPARE(bound->id, QStringLiteral("gemini-2.5-flash"));
    QCOMPARE(picker->header()->title(), QStringLiteral("Gemini 2.5 Flash"));

    picker->clickHeader();
    QVERIFY(picker->isExpanded());
    QCOMPARE(picker->sectionTitles(), (QStringList{"OPENAI", "GEMINI"}));
    QList<ModelRowButton *> rows = picker->rows();
    QCOMPARE(rows.size(), 3); // the disabled model is not offered
    ModelRowButton *gpt = rows.first();
    QCOMPARE(gpt->model().id, QStringLiteral("gpt-4o"));
    QTest::mouseClick(gpt, Qt::LeftButton);
    QCOMPARE(picks, QStringList{"gpt-4o"});
    QCOMPARE(catalogue->selectedModel()->id, QStringLiteral("gpt-4o"));
    QVERIFY(!picker->isExpanded());

    // A failed load shows its error and "Retry" instead of the models, and closing the failed
    // list opens the sheet.
    w.world.backend().overrideRoute("GET", "/v2/billing/models", {.status = 500, .body = QByteArray("{}")});
    picker->retry();
    QVERIFY(waitUntil([&] { return picker->statusText().startsWith(QStringLiteral("Error: ")); }));
    picker->clickHeader();
    QVERIFY(picker->rows().isEmpty());
    picker->clickHeader();
    QVERIFY(picker->sheet());
    QVERIFY(picker->sheet()->isVisible());
}

void ShortcutEditorTest::keyCaptureThroughTheKeyTap()
{
    MainWindowFixture w;
    const Shortcut other = stored(QStringLiteral("other"), QStringLiteral("Summarize"), QStringLiteral("⌘+⇧+S"), 1, 768);
    QWidget host;
    host.resize(1000, 900);
    host.show();
    auto *editor = new AddShortcutView(w.services, std::nullopt, {other}, &host);
    editor->show();
    KeyCaptureSession *capture = editor->capture();

    QTest::mouseClick(editor->captureButton(), Qt::LeftButton);
    QVERIFY(capture->isCapturing());
    QVERIFY(editor->captureOverlay()->isVisible());
    QVERIFY(!editor->nameField()->isEnabled());
    QVERIFY(!editor->captureButton()->isEnabled());
    QCOMPARE(editor->captureButton()->text(), QStringLiteral("Cancel Capture"));
    // A modifier alone is no press for the capture; command, shift and K are.
    QVERIFY(w.world.keyTap()->press(40, 256 | 512));
    QVERIFY(waitUntil([&] { return !capture->isCapturing(); }));
    QCOMPARE(editor->state()->keySequence(), QStringLiteral("⌘+⇧+K"));
    QCOMPARE(editor->state()->capturedKeyCode(), 40);
    QCOMPARE(editor->state()->capturedModifiers(), 768);
    QCOMPARE(editor->currentKeyText(), QStringLiteral("Shift+Super+K"));
    QVERIFY(!editor->captureOverlay()->isVisible());
    QVERIFY(editor->clearButton()->isVisible());

    // The other shortcut's combination is reported at once, by name.
    QTest::mouseClick(editor->captureButton(), Qt::LeftButton);
    QVERIFY(w.world.keyTap()->press(1, 768));
    QVERIFY(waitUntil([&] { return !capture->isCapturing(); }));
    QVERIFY(editor->noteText(ShortcutEditorState::FormPart::Keys).contains(QStringLiteral("'Summarize'")));
    QVERIFY(!editor->saveButton()->isAvailable());

    // Escape is a key like any other while listening, and does not close the editor.
    QTest::mouseClick(editor->captureButton(), Qt::LeftButton);
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(editor->isVisible());
    QVERIFY(w.world.keyTap()->press(53, 0));
    QVERIFY(waitUntil([&] { return !capture->isCapturing(); }));
    QCOMPARE(editor->state()->keySequence(), QStringLiteral("Key(53)"));
    QCOMPARE(editor->state()->keyError(), ShortcutEditorState::modifierNeededText);

    // "Clear" empties the label and the numbers.
    QTest::mouseClick(editor->clearButton(), Qt::LeftButton);
    QCOMPARE(editor->state()->keySequence(), QString());
    QCOMPARE(editor->state()->capturedKeyCode(), 0);
    QCOMPARE(editor->currentKeyText(), QString());

    // Another part hands in a finished label, only while listening.
    capture->finishWithLabel(QStringLiteral("⌘+L"));
    QCOMPARE(editor->state()->keySequence(), QString());
    QTest::mouseClick(editor->captureButton(), Qt::LeftButton);
    QVERIFY(capture->isCapturing());
    capture->finishWithLabel(QStringLiteral("⌘+L"));
    QVERIFY(!capture->isCapturing());
    QCOMPARE(editor->state()->keySequence(), QStringLiteral("⌘+L"));
    editor->close();
}

void ShortcutEditorTest::keyCaptureRunsOutAndCancels()
{
    MainWindowFixture w;
    QDateTime now = start;
    w.services.clock = [&now] { return now; };
    w.services.captureTick = std::chrono::milliseconds(5);
    QWidget host;
    host.resize(1000, 900);
    host.show();
    auto *editor = new AddShortcutView(w.services, std::nullopt, {}, &host);
    editor->show();
    KeyCaptureSession *capture = editor->capture();
    editor->state()->setKeySequence(QStringLiteral("⌘+K"));

    capture->start();
    now = start.addMSecs(2500);
    QVERIFY(waitUntil([&] { return qFuzzyCompare(capture->progress(), 0.25); }));
    now = start.addSecs(11);
    QVERIFY(waitUntil([&] { return !capture->isCapturing(); }));
    QCOMPARE(capture->progress(), 0.0);
    QCOMPARE(editor->state()->keySequence(), QStringLiteral("⌘+K"));
    // A press after the capture ended changes nothing.
    w.world.keyTap()->press(2, 256);
    QCoreApplication::processEvents();
    QCOMPARE(editor->state()->keySequence(), QStringLiteral("⌘+K"));

    // A tap on the dimmed editor cancels; the label of before stays.
    now = start;
    capture->start();
    QTest::mouseClick(editor->captureOverlay(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!capture->isCapturing());
    QCOMPARE(editor->state()->keySequence(), QStringLiteral("⌘+K"));
    editor->close();
}

void ShortcutEditorTest::enhancementSuccess()
{
    MainWindowFixture w;
    auto &generation = w.world.backend().module<StandInGeneration>();
    generation.textOverride = QStringLiteral("\n\n  Summarize the selected text in three bullet points.  \n");
    platform::FakePasteboard *pasteboard = w.world.pasteboard();
    QWidget host;
    host.resize(1000, 900);
    host.show();
    auto *editor = new AddShortcutView(w.services, std::nullopt, {}, &host);
    editor->show();
    QVERIFY(!editor->enhanceButton()->isEnabled());
    editor->promptField()->setPlainText(QStringLiteral("Summarise this"));
    QVERIFY(editor->enhanceButton()->isEnabled());
    QTest::mouseClick(editor->enhanceButton(), Qt::LeftButton);
    QVERIFY(editor->enhancer()->isEnhancing());
    QVERIFY(!editor->enhanceButton()->isEnabled());
    QVERIFY(waitUntil([&] { return editor->isEnhancedBoxShown(); }, 10000));
    QCOMPARE(editor->enhancer()->enhancedPrompt(), QStringLiteral("Summarize the selected text in three bullet points."));

    // The run: the instruction, then the prompt, on the editor's model and limit.
    const auto generate = w.world.backend().requestsTo("POST", QStringLiteral("/v2/ai/generate"));
    QCOMPARE(generate.size(), 1);
    const QJsonObject body = generate.first().json();
    QCOMPARE(body.value("prompt").toString(), PromptEnhancer::instruction() + QStringLiteral("Summarise this"));
    QCOMPARE(PromptEnhancer::instruction().toUtf8().size(), 237);

    QTest::mouseClick(editor->copyButton(), Qt::LeftButton);
    QCOMPARE(pasteboard->text(), std::optional<QString>(QStringLiteral("Summarize the selected text in three bullet points.")));
    QCOMPARE(editor->state()->prompt(), QStringLiteral("Summarise this"));
    QVERIFY(!editor->isEnhancedBoxShown());

    QTest::mouseClick(editor->enhanceButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return editor->isEnhancedBoxShown(); }, 10000));
    QTest::mouseClick(editor->replaceButton(), Qt::LeftButton);
    QCOMPARE(editor->state()->prompt(), QStringLiteral("Summarize the selected text in three bullet points."));
    QCOMPARE(editor->promptField()->toPlainText(), editor->state()->prompt());
    QVERIFY(!editor->isEnhancedBoxShown());
    editor->close();
}

void ShortcutEditorTest::enhancementFailureIsShown()
{
    MainWindowFixture w;
    w.world.backend().module<StandInBilling>().forcedVerdict = QStringLiteral("INSUFFICIENT_CREDITS");
    QWidget host;
    host.resize(1000, 900);
    host.show();
    auto *editor = new AddShortcutView(w.services, std::nullopt, {}, &host);
    editor->show();
    editor->promptField()->setPlainText(QStringLiteral("Summarise this"));
    QTest::mouseClick(editor->enhanceButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !editor->enhancer()->isEnhancing(); }, 10000));
    QVERIFY(editor->enhancementErrorText().startsWith(QStringLiteral("Insufficient credits: ")));
    QVERIFY(!editor->isEnhancedBoxShown());
    QVERIFY(editor->enhanceButton()->isEnabled());
    editor->close();
}

void ShortcutEditorTest::createAndEditThroughTheMainWindow()
{
    MainWindowFixture w;
    w.add(QStringLiteral("Existing"), QStringLiteral("⌘+E"));
    QVERIFY(w.open(1));

    // Create: name, prompt, keys pressed on the keyboard, the default model, save.
    QTest::mouseClick(w.view->header()->addButton(), Qt::LeftButton);
    QPointer<AddShortcutView> editor = w.view->editor();
    QVERIFY(editor);
    QCOMPARE(editor->windowModality(), Qt::WindowModal);
    QCOMPARE(editor->saveButton()->text(), QStringLiteral("Create Shortcut"));
    QVERIFY(waitUntil([&] { return editor->state()->selectedModel().has_value(); }));
    QTest::keyClicks(editor->nameField(), QStringLiteral("Translate"));
    editor->promptField()->setPlainText(QStringLiteral("Translate to German:"));
    QTest::mouseClick(editor->captureButton(), Qt::LeftButton);
    QVERIFY(w.world.keyTap()->press(17, 256 | 2048));
    QVERIFY(waitUntil([&] { return editor->saveButton()->isAvailable(); }));
    QTest::mouseClick(editor->outputOption(OutputAction::Clipboard), Qt::LeftButton);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // The main window closes the sheet at once and the list follows the store.
    QVERIFY(waitUntil([&] { return editor.isNull(); }));
    QVERIFY(waitUntil([&] { return w.shownNames() == QStringList{"Existing", "Translate"} && !w.store()->isLoading(); }));
    QCOMPARE(w.backendNames(), (QStringList{"Existing", "Translate"}));
    const Shortcut created = w.model()->shortcutAt(1);
    QCOMPARE(created.keySequence, std::optional<QString>(QStringLiteral("⌘+⌥+T")));
    QCOMPARE(created.action, OutputAction::Clipboard);
    QCOMPARE(w.model()->index(1, 0).data(ShortcutTableModel::KeyTextRole).toString(), QStringLiteral("Alt+Super+T"));

    // Edit: the form fills once the catalogue is in; the row is renamed.
    w.clickRowButton(1, ShortcutRowDelegate::Button::Edit);
    editor = w.view->editor();
    QVERIFY(editor);
    QCOMPARE(editor->saveButton()->text(), QStringLiteral("Save Shortcut"));
    QVERIFY(waitUntil([&] { return editor->nameField()->text() == QLatin1String("Translate"); }));
    QCOMPARE(editor->currentKeyText(), QStringLiteral("Alt+Super+T"));
    QVERIFY(editor->outputOption(OutputAction::Clipboard)->isOn());
    editor->nameField()->selectAll();
    QTest::keyClicks(editor->nameField(), QStringLiteral("Translate (DE)"));
    QVERIFY(editor->saveButton()->isAvailable());
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return editor.isNull(); }));
    QVERIFY(waitUntil([&] { return w.backendNames() == QStringList{"Existing", "Translate (DE)"}; }));
    QVERIFY(waitUntil([&] { return w.shownNames() == QStringList{"Existing", "Translate (DE)"} && !w.store()->isLoading(); }));
    QCOMPARE(w.model()->shortcutAt(1).id, created.id);

    // Opening the editor from the header after an edit gives an empty form.
    QTest::mouseClick(w.view->header()->addButton(), Qt::LeftButton);
    editor = w.view->editor();
    QVERIFY(editor);
    QVERIFY(!editor->state()->isEditing());
    QCOMPARE(editor->nameField()->text(), QString());
    editor->close();
}

void ShortcutEditorTest::editorOpensOnItsNameField()
{
    MainWindowFixture w;
    QVERIFY(w.open(0));
    w.view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.view.get()));
    // Opened from the keyboard, as a user without a mouse does.
    PrimaryButton *add = w.view->header()->addButton();
    add->setFocus(Qt::TabFocusReason);
    QTest::keyClick(add, Qt::Key_Space);
    QPointer<AddShortcutView> editor = w.view->editor();
    QVERIFY(editor);
    // The desktop gives the new sheet the keyboard (the offscreen platform needs telling).
    editor->activateWindow();
    QVERIFY(waitUntil([&] { return editor->isActiveWindow(); }));
    QVERIFY2(QApplication::focusWidget() == editor->nameField(),
             qPrintable(QStringLiteral("%1 in %2, editor active %3").arg(QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus",
                 QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none").arg(editor->isActiveWindow())));
    // Typing a name with spaces fills the name; nothing closes the form.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Fix my grammar"));
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->nameField()->text(), QStringLiteral("Fix my grammar"));
    QCOMPARE(editor->state()->name(), QStringLiteral("Fix my grammar"));

    // The output choices are one stop for Tab, at the chosen one; the arrows choose the other.
    QVERIFY(editor->outputOption(OutputAction::Popup)->isChecked());
    QVERIFY(!editor->outputOption(OutputAction::Clipboard)->isChecked());
    editor->sharingToggle()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(editor->sharingToggle(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor->outputOption(OutputAction::Popup)));
    QTest::keyClick(editor->outputOption(OutputAction::Popup), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor->outputOption(OutputAction::Clipboard)));
    QCOMPARE(editor->state()->outputAction(), OutputAction::Clipboard);
    QVERIFY(editor->outputOption(OutputAction::Clipboard)->isChecked() && editor->outputOption(OutputAction::Clipboard)->isOn());
    QVERIFY(!editor->outputOption(OutputAction::Popup)->isChecked());
    editor->close();
}

void ShortcutEditorTest::saveSaysWhatIsMissing_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("fix"); // where a press of the save sends the focus
    QTest::addColumn<QString>("said");
    QTest::newRow("edit, name emptied") << true << "name" << "Shortcut Name" << ShortcutEditorState::nameNeededText;
    QTest::newRow("edit, prompt emptied") << true << "prompt" << "Prompt" << ShortcutEditorState::promptNeededText;
    QTest::newRow("new, keys another shortcut holds")
        << false << "keys" << "Capture Shortcut" << ShortcutEditorState::duplicateMessage(QStringLiteral("Summarize"));
}

// New or edited, a form the save cannot take yet keeps the save as the stop after its last
// choice: pressed, by key or by a screen reader, it keeps the form and points at what is missing.
void ShortcutEditorTest::saveSaysWhatIsMissing()
{
    QFETCH(bool, editing);
    QFETCH(QString, missing);
    QFETCH(QString, fix);
    QFETCH(QString, said);
    MainWindowFixture w;
    const Shortcut other = stored(QStringLiteral("other"), QStringLiteral("Summarize"), QStringLiteral("⌘+⇧+S"), 1, 768);
    const Shortcut mine = stored(QStringLiteral("mine"), QStringLiteral("Mine"), QStringLiteral("⌘+M"), 46, 256);
    EditorOnHost shown(w.services, editing ? std::optional<Shortcut>(mine) : std::nullopt, {other, mine});
    QPointer<AddShortcutView> editor = shown.editor;
    QSignalSpy saved(editor.data(), &AddShortcutView::saved);
    QVERIFY(shown.activate());
    QVERIFY(waitUntil([&] { return editor->state()->selectedModel().has_value(); }));
    const auto focusedName = [] {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
        return iface ? iface->text(QAccessible::Name) : QString();
    };
    if (editing) {
        QVERIFY(waitUntil([&] { return editor->nameField()->text() == QLatin1String("Mine"); }));
    } else {
        QTest::keyClicks(editor->nameField(), QStringLiteral("Polish"));
        QTest::keyClicks(editor->promptField(), QStringLiteral("Polish this:"));
        editor->state()->setCapturedKeys(1, 768, QStringLiteral("⌘+⇧+S"));
    }
    QWidget *emptied = missing == QLatin1String("name") ? static_cast<QWidget *>(editor->nameField())
        : missing == QLatin1String("prompt")            ? static_cast<QWidget *>(editor->promptField())
                                                        : nullptr;
    if (emptied) {
        emptied->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(emptied, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(emptied, Qt::Key_Backspace);
    }

    editor->sharingToggle()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), editor->saveButton());
    QVERIFY(!editor->saveButton()->isAvailable());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(focusedName(), fix);
    // The focus event says why: the announcement does not say it a second time.
    QCOMPARE(editor->announcement()->text(), QString());
    // Pressed by a screen reader's action while the focus stays on what is to be fixed: no focus
    // event comes, so the announcement says it.
    QAccessible::queryAccessibleInterface(editor->saveButton())->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(focusedName(), fix);
    QCOMPARE(editor->announcement()->text(), said);
    editor->saveButton()->setFocus(Qt::TabFocusReason);
    QAccessible::queryAccessibleInterface(editor->saveButton())->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(focusedName(), fix);
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(saved.count(), 0);

    // Completed, the same Space saves.
    if (emptied)
        QTest::keyClicks(emptied, QStringLiteral("Mended"));
    else
        editor->state()->setCapturedKeys(17, 768, QStringLiteral("⌘+⇧+T"));
    QVERIFY(editor->saveButton()->isAvailable());
    editor->saveButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(editor->saveButton(), Qt::Key_Space);
    QCOMPARE(saved.count(), 1);
    if (editor)
        editor->close();
}

// The backend lists no model: a form with a name, keys and a prompt is refused for its model,
// press after press. The focus goes to the model choice, which says why as it gets the focus,
// and the keys' box stays empty.
void ShortcutEditorTest::modelRefusalPointsAtTheModel()
{
    MainWindowFixture w;
    w.world.backend().overrideRoute("GET", "/v2/billing/models", {.status = 200, .body = QByteArray(R"({"models":[]})")});
    EditorOnHost shown(w.services, std::nullopt, {});
    QPointer<AddShortcutView> editor = shown.editor;
    QSignalSpy saved(editor.data(), &AddShortcutView::saved);
    QVERIFY(shown.activate());
    QVERIFY(waitUntil([&] { return !editor->catalogue()->isLoading() && !editor->state()->selectedModel(); }));
    QTest::keyClicks(editor->nameField(), QStringLiteral("Polish"));
    QTest::keyClicks(editor->promptField(), QStringLiteral("Polish this:"));
    editor->state()->setCapturedKeys(17, 768, QStringLiteral("⌘+⇧+T"));
    QVERIFY(!editor->state()->selectedModel());

    QWidget *modelChoice = editor->modelSelector()->header();
    for (int press = 1; press <= 2; ++press) {
        editor->saveButton()->setFocus(Qt::TabFocusReason);
        FocusEventLog focus;
        QTest::keyClick(editor->saveButton(), Qt::Key_Space);
        QVERIFY2(QApplication::focusWidget() == modelChoice, qPrintable(QStringLiteral("press %1: %2").arg(press).arg(focus.describe())));
        QVERIFY(!focus.entries().isEmpty());
        QCOMPARE(focus.entries().last().widget.data(), static_cast<QWidget *>(modelChoice));
        QCOMPARE(focus.entries().last().description, ShortcutEditorState::noModelText);
        QCOMPARE(editor->noteText(ShortcutEditorState::FormPart::Model), ShortcutEditorState::noModelText);
        QCOMPARE(editor->noteText(ShortcutEditorState::FormPart::Keys), QString());
        QCOMPARE(editor->state()->keyError(), QString());
        // Said by the focus event, not a second time by the announcement.
        QCOMPARE(editor->announcement()->text(), QString());
    }
    QCOMPARE(saved.count(), 0);

    // A model chosen, the same press saves.
    editor->modelSelector()->pick(ModelInfo::defaultModel(), false);
    QCOMPARE(editor->noteText(ShortcutEditorState::FormPart::Model), QString());
    QVERIFY(editor->saveButton()->isAvailable());
    editor->saveButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(editor->saveButton(), Qt::Key_Space);
    QCOMPARE(saved.count(), 1);
    if (editor)
        editor->close();
}

void ShortcutEditorTest::outputChoiceTakesOneFocusEvent_data()
{
    QTest::addColumn<bool>("clipboardChosen");
    QTest::addColumn<bool>("backwards"); // Shift+Tab from the sharing toggle, else Tab from the model choice
    // Tab lands first on the card drawn first, Shift+Tab on the one drawn last.
    QTest::newRow("popup chosen, Tab") << false << false;
    QTest::newRow("popup chosen, Shift+Tab") << false << true;
    QTest::newRow("clipboard chosen, Tab") << true << false;
    QTest::newRow("clipboard chosen, Shift+Tab") << true << true;
}

// Tab into the output choices: one focus event, on the chosen card, whichever end it enters by.
void ShortcutEditorTest::outputChoiceTakesOneFocusEvent()
{
    QFETCH(bool, clipboardChosen);
    QFETCH(bool, backwards);
    MainWindowFixture w;
    EditorOnHost shown(w.services, std::nullopt, {});
    QPointer<AddShortcutView> editor = shown.editor;
    QVERIFY(shown.activate());
    QVERIFY(waitUntil([&] { return editor->state()->selectedModel().has_value(); }));
    const OutputAction chosen = clipboardChosen ? OutputAction::Clipboard : OutputAction::Popup;
    editor->outputOption(chosen)->click();
    QCOMPARE(editor->state()->outputAction(), chosen);

    QWidget *from = backwards ? static_cast<QWidget *>(editor->sharingToggle()) : editor->modelSelector()->header();
    from->setFocus(Qt::TabFocusReason);
    FocusEventLog focus;
    QTest::keyClick(from, backwards ? Qt::Key_Backtab : Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor->outputOption(chosen)));
    QVERIFY2(focus.entries().size() == 1, qPrintable(focus.describe()));
    QCOMPARE(focus.entries().first().widget.data(), static_cast<QWidget *>(editor->outputOption(chosen)));
    // The arrows still reach the other choice, and choose it.
    const OutputAction other = clipboardChosen ? OutputAction::Popup : OutputAction::Clipboard;
    QTest::keyClick(QApplication::focusWidget(), clipboardChosen ? Qt::Key_Up : Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor->outputOption(other)));
    QCOMPARE(editor->state()->outputAction(), other);
    editor->close();
}

// While the editor listens for keys the focus rests on the listening card, reached in one step:
// it never passes through the form's fields on the way, nor after, and comes back to the
// capture button.
void ShortcutEditorTest::captureKeepsTheFocusOffTheForm()
{
    MainWindowFixture w;
    EditorOnHost shown(w.services, std::nullopt, {});
    QPointer<AddShortcutView> editor = shown.editor;
    QVERIFY(shown.activate());
    // A prompt, so that "Enhance Prompt" is a stop.
    QTest::keyClicks(editor->promptField(), QStringLiteral("Polish this:"));
    editor->captureButton()->setFocus(Qt::TabFocusReason);
    {
        FocusEventLog focus;
        QTest::keyClick(editor->captureButton(), Qt::Key_Space);
        QVERIFY(editor->capture()->isCapturing());
        QVERIFY2(focus.entries().size() == 1, qPrintable(focus.describe()));
        QWidget *resting = QApplication::focusWidget();
        QVERIFY(resting && editor->captureOverlay()->isAncestorOf(resting));
        QCOMPARE(focus.entries().first().widget.data(), static_cast<QWidget *>(resting));
        QCOMPARE(focus.entries().first().description, QStringLiteral("Press any key combination"));
    }
    FocusEventLog focus;
    QVERIFY(w.world.keyTap()->press(40, 256 | 512));
    QVERIFY(waitUntil([&] { return !editor->capture()->isCapturing(); }));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor->captureButton()));
    QVERIFY2(focus.entries().size() == 1, qPrintable(focus.describe()));
    editor->close();
}

// A name pasted far longer than any name is kept whole and refused with its length in words,
// not cut to what the field would take and saved so.
void ShortcutEditorTest::pastedLongNameIsRefusedWhole()
{
    MainWindowFixture w;
    EditorOnHost shown(w.services, std::nullopt, {});
    QPointer<AddShortcutView> editor = shown.editor;
    QSignalSpy saved(editor.data(), &AddShortcutView::saved);
    QVERIFY(shown.activate());
    QVERIFY(waitUntil([&] { return editor->state()->selectedModel().has_value(); }));
    QTest::keyClicks(editor->promptField(), QStringLiteral("Polish this:"));
    editor->state()->setCapturedKeys(17, 768, QStringLiteral("⌘+⇧+T"));

    const QString pasted = QStringLiteral("Name ").repeated(8000);
    QApplication::clipboard()->setText(pasted);
    editor->nameField()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(editor->nameField(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->nameField()->text().size(), pasted.size());
    QCOMPARE(editor->state()->name(), pasted);
    const QString said = QStringLiteral("The name is 40000 characters long; shorten it to 100 or fewer.");
    // Said at once, beside the name, and by the save.
    QCOMPARE(editor->noteText(ShortcutEditorState::FormPart::Name), said);
    QCOMPARE(editor->nameField()->accessibleDescription(), said);
    QVERIFY(!editor->saveButton()->isAvailable());
    QCOMPARE(editor->saveButton()->unavailableReason(), said);
    editor->saveButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(editor->saveButton(), Qt::Key_Space);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor->nameField()));
    QCOMPARE(saved.count(), 0);
    QCOMPARE(editor->state()->name(), pasted);

    // A name of the longest length that fits saves as typed.
    const QString longest = QStringLiteral("n").repeated(100);
    editor->nameField()->selectAll();
    QTest::keyClicks(editor->nameField(), longest);
    QCOMPARE(editor->noteText(ShortcutEditorState::FormPart::Name), QString());
    editor->saveButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(editor->saveButton(), Qt::Key_Space);
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.first().first().value<Shortcut>().name, longest);
    if (editor)
        editor->close();
}

void ShortcutEditorTest::closingAnEmptyListOpensTheSheet()
{
    MainWindowFixture w;
    w.world.backend().overrideRoute("GET", "/v2/billing/models", {.status = 500, .body = QByteArray("{}")});
    QWidget host;
    auto *catalogue = w.services.makeModelManager(&host);
    auto *picker = new ModelSelector(catalogue, &host);
    host.resize(600, 500);
    host.show();
    // The first load failed: no models, an error, nothing loading.
    QVERIFY(waitUntil([&] { return catalogue->error().has_value() && !catalogue->isLoading(); }));
    QVERIFY(catalogue->availableModels().isEmpty());
    picker->clickHeader();
    QVERIFY(picker->isExpanded());
    QVERIFY(waitUntil([&] { return !catalogue->isLoading(); }));
    QVERIFY(!picker->sheet());
    // Closing the empty list starts a load and opens the sheet, which shows it loading.
    picker->clickHeader();
    QVERIFY(!picker->isExpanded());
    QVERIFY(catalogue->isLoading());
    QVERIFY(picker->sheet());
    QVERIFY(picker->sheet()->isVisible());
    QCOMPARE(picker->sheet()->statusText(), QStringLiteral("Loading models…"));
    picker->sheet()->close();
}

QTEST_MAIN(ShortcutEditorTest)
#include "tst_shortcut_editor.moc"
