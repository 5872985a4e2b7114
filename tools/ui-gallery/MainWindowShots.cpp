#include "MainWindowShots.h"

#include "AccountTesting.h"
#include "StandInBilling.h"
#include "StandInGeneration.h"
#include "StandInShortcuts.h"
#include "TestEnvironment.h"

#include "app/AppServices.h"
#include "execution/ModelManager.h"
#include "shortcuts/CloudShortcutStoreV2.h"
#include "ui/design/EditorButton.h"
#include "ui/main/AddShortcutView.h"
#include "ui/main/ContentView.h"
#include "ui/main/KeyCaptureSession.h"
#include "ui/main/MainWindowServices.h"
#include "ui/main/ModelSelector.h"
#include "ui/main/PromptEnhancer.h"
#include "ui/main/ShortcutListView.h"
#include "ui/main/ShortcutTable.h"
#include "ui/main/ShortcutEditorState.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

struct Entry {
    const char *name;
    const char *keys;
    const char *prompt;
    const char *model;
    const char *action;
};

const Entry entries[] = {
    {"Fix grammar", "⌘+⇧+G", "Correct grammar, spelling and punctuation. Keep the meaning and the tone exactly as they are.",
     "gemini-2.5-flash", "popup"},
    {"Summarize", "Control+⌥+S", "Summarize the selected text in three short bullet points for a busy reader.", "gemini-2.5-pro",
     "popup"},
    {"Translate to German", "⌘+⌥+T", "Translate the text into natural German. Keep names, numbers and formatting.",
     "gemini-2.5-flash", "clipboard"},
    {"Reply politely", "⌘+⇧+R", "Write a short, friendly and professional reply to this message.", "gemini-2.5-flash", "popup"},
    {"Explain code", "⌘+K,⌘+E", "Explain what this code does, line by line, for a developer who is new to the codebase.",
     "gemini-2.5-pro", "popup"},
    {"Make it shorter", "Control+⇧+M", "Shorten this to half its length without losing any fact.", "", "clipboard"},
    {"Bullet points", "⌘+⇧+B", "Turn this into a clean bulleted list.", "gemini-2.5-flash", "popup"},
};

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Whether a state the pictures wait for came; one that never comes fails the gallery rather
// than picture whatever is there instead.
bool reached(bool came, const char *what)
{
    if (!came)
        std::fprintf(stderr, "ui-gallery: %s\n", what);
    return came;
}

// One signed-in account on the stand-in backend with a handful of shortcuts, and its window.
class Scene
{
public:
    Scene()
    {
        services = MainWindowServices::from(world.services());
        // Seeding creates nothing: a second seeding (a restoration under a slow start) would
        // otherwise bring the default shortcuts back in the middle of a test.
        world.backend().overrideRoute("POST", QStringLiteral("/v2/shortcuts/seed-defaults"),
                                      {.status = 200, .body = QByteArray(R"({"success":true,"message":"Default shortcuts seeded","result":{"created":0,"skipped":0,"errors":0}})")});
        user = signInWithoutShortcuts(world).userId;
        for (const Entry &e : entries)
            world.backend().module<StandInShortcuts>().add(user, QString::fromUtf8(e.name), QString::fromUtf8(e.keys),
                                                          QString::fromUtf8(e.prompt), QString::fromUtf8(e.model),
                                                          QString::fromUtf8(e.action));
        world.backend().module<StandInBilling>().analytics(user).shortcutsExecutedToday = 42;
        world.backend().module<StandInGeneration>().textOverride =
            QStringLiteral("Rewrite the selected text as a concise summary: state the main point in one sentence, then list up to "
                           "three supporting facts as bullet points. Keep names and figures exactly as written.");
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Vantrel"));
        window->setGeometry(0, 0, 1280, 860);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new ContentView(services, window.get());
        layout->addWidget(view);
        window->show();
        ready = settle()
                && reached(waitUntil([this] { return view->todayCounter() && !services.store->isLoading(); }),
                           "the main window's counters did not show");
        spin(80);
    }

    bool settle()
    {
        if (!reached(waitUntil([this] { return !services.store->isLoading(); }), "the shortcuts never finished loading"))
            return false;
        spin(60);
        return true;
    }

    AddShortcutView *openEditor(std::optional<Shortcut> editing)
    {
        auto *editor = new AddShortcutView(services, editing, services.store->shortcuts(), window.get());
        // The whole form in one picture: the sheet grows past its usual height.
        editor->setMaximumHeight(QWIDGETSIZE_MAX);
        editor->resize(880, 1500);
        editor->show();
        if (!reached(waitUntil([editor] { return editor->state()->selectedModel().has_value() && !editor->catalogue()->isLoading(); }),
                     "the editor's models never loaded"))
            return nullptr;
        spin(80);
        return editor;
    }

    TestEnvironment world;
    MainWindowServices services;
    QString user;
    std::unique_ptr<QWidget> window;
    ContentView *view = nullptr;
    bool ready = false;   // the window shows its list and counters
};

bool save(QWidget *widget, const QString &dir, const QString &name, const QString &theme)
{
    const QString file = QStringLiteral("%1/%2-%3.png").arg(dir, name, theme);
    if (widget->grab().save(file))
        return true;
    std::fprintf(stderr, "ui-gallery: cannot write %s\n", qPrintable(file));
    return false;
}

int writeShots(const QString &dir, const QString &theme)
{
    Scene scene;
    if (!scene.ready)
        return -1;
    int written = 0;
    auto shoot = [&](QWidget *widget, const char *name) {
        if (!save(widget, dir, QLatin1String(name), theme))
            return false;
        ++written;
        return true;
    };

    if (!shoot(scene.window.get(), "main-list"))
        return -1;

    // The keyboard on the list: a row chosen with the arrows, the focus ring on it.
    scene.window->activateWindow();
    if (!reached(waitUntil([&] { return QApplication::activeWindow() == scene.window.get(); }), "the main window did not become active"))
        return -1;
    ShortcutListView *list = scene.view->table()->view();
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Down);
    spin(60);
    if (!shoot(scene.window.get(), "main-row-focused"))
        return -1;
    list->clearSelection();
    list->clearFocus();

    // A new shortcut, empty, as it opens: the focus waits in the name field.
    AddShortcutView *fresh = scene.openEditor(std::nullopt);
    if (!fresh)
        return -1;
    fresh->activateWindow();
    if (!reached(waitUntil([&] { return QApplication::activeWindow() == fresh; }), "the new shortcut's editor did not become active"))
        return -1;
    spin(60);
    if (!shoot(fresh, "editor-new"))
        return -1;
    // Listening for keys.
    fresh->state()->setName(QStringLiteral("Translate to French"));
    fresh->capture()->start();
    spin(350);
    if (!shoot(fresh, "editor-capture"))
        return -1;
    fresh->capture()->cancel();
    // A combination another shortcut holds.
    fresh->state()->setCapturedKeys(5, 768, QStringLiteral("⌘+⇧+G"));
    fresh->nameField()->setText(QStringLiteral("Translate to French"));
    spin(60);
    if (!shoot(fresh, "editor-clash"))
        return -1;
    // Named and prompted but without keys, the save reached by Tab: unavailable, and showing
    // the focus.
    fresh->state()->clearKeys();
    fresh->promptField()->setPlainText(QStringLiteral("Translate the text into French."));
    fresh->saveButton()->setFocus(Qt::TabFocusReason);
    spin(60);
    if (!shoot(fresh, "editor-unavailable"))
        return -1;
    // Pressed all the same: the focus goes to the capture button, and the keys' box says why.
    QTest::keyClick(fresh->saveButton(), Qt::Key_Space);
    spin(60);
    if (!shoot(fresh, "editor-refused"))
        return -1;
    // A name longer than a name may be: kept as pasted, and refused in words under it.
    fresh->state()->setCapturedKeys(17, 768, QStringLiteral("⌘+⇧+T"));
    fresh->nameField()->setText(QStringLiteral("Translate to French ").repeated(8));
    fresh->state()->setName(fresh->nameField()->text());
    fresh->scrollArea()->verticalScrollBar()->setValue(0);
    spin(60);
    if (!shoot(fresh, "editor-name-too-long"))
        return -1;
    // Complete but for the model (the list did not load): the press goes to the model choice,
    // which says why under it.
    fresh->nameField()->setText(QStringLiteral("Translate to French"));
    fresh->state()->setName(fresh->nameField()->text());
    fresh->state()->setSelectedModel(std::nullopt);
    fresh->saveButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(fresh->saveButton(), Qt::Key_Space);
    spin(60);
    if (!shoot(fresh, "editor-no-model"))
        return -1;
    fresh->close();
    spin(60);

    // An edit, with an improved prompt on offer and the model list open.
    const Shortcut edited = scene.services.store->shortcuts().at(1);
    AddShortcutView *edit = scene.openEditor(edited);
    if (!edit)
        return -1;
    if (!reached(waitUntil([edit] { return !edit->nameField()->text().isEmpty(); }), "the edited shortcut's name did not show"))
        return -1;
    edit->enhancer()->enhancePrompt();
    if (!reached(waitUntil([edit] { return !edit->enhancer()->isEnhancing(); }, 10000), "the prompt was never improved"))
        return -1;
    spin(80);
    if (!shoot(edit, "editor-edit-enhanced"))
        return -1;
    edit->enhancer()->dismiss();
    edit->modelSelector()->clickHeader();
    spin(120);
    edit->scrollArea()->verticalScrollBar()->setValue(edit->scrollArea()->verticalScrollBar()->maximum());
    spin(60);
    if (!shoot(edit, "editor-models"))
        return -1;
    edit->modelSelector()->clickHeader();
    // Saved: the note over the form.
    edit->state()->setShowSaveSuccess(true);
    spin(60);
    if (!shoot(edit, "editor-saved"))
        return -1;
    edit->close();
    spin(60);

    // A shortcut stored with a name longer than the editor lets one give (saved before the limit,
    // or by another client): its prompt changed, it saves as it is, with no note under the name.
    Shortcut longNamed = edited;
    longNamed.name = QStringLiteral("Summarise the meeting notes for the weekly report ").repeated(3).trimmed();
    AddShortcutView *stored = scene.openEditor(longNamed);
    if (!stored)
        return -1;
    if (!reached(waitUntil([stored] { return !stored->nameField()->text().isEmpty(); }), "the stored name did not show"))
        return -1;
    stored->promptField()->setPlainText(QStringLiteral("Summarise the notes in five bullet points."));
    stored->nameField()->setFocus(Qt::TabFocusReason);
    stored->nameField()->home(false);
    stored->scrollArea()->verticalScrollBar()->setValue(0);
    spin(60);
    if (!shoot(stored, "editor-edit-long-stored-name"))
        return -1;
    stored->close();
    spin(60);

    // A change the backend refused: the strip tells why, after the reload the save started, and
    // the row shows what the backend still holds.
    scene.world.backend().overrideRoute("PUT", QStringLiteral("/v2/shortcuts/:id"),
                                        {.status = 500, .body = QByteArray(R"({"error":"internal","message":"Database unavailable"})")});
    Shortcut refused = scene.services.store->shortcuts().at(0);
    refused.promptTemplate = QStringLiteral("Correct grammar and spelling only.");
    const int reads = scene.world.backend().countOf("GET", QStringLiteral("/v2/shortcuts"));
    scene.services.store->updateShortcut(refused);
    scene.view->refreshShortcuts();
    if (!reached(waitUntil([&] {
                     return scene.world.backend().countOf("GET", QStringLiteral("/v2/shortcuts")) > reads
                            && scene.services.store->syncError() && !scene.services.store->isLoading();
                 }),
                 "the refused change was not told"))
        return -1;
    if (!scene.settle())
        return -1;
    if (!shoot(scene.window.get(), "main-change-refused"))
        return -1;
    scene.world.backend().clearOverrides();

    // A sync that failed: the strip with "Retry" and the warning in the header.
    scene.world.backend().overrideRoute("GET", QStringLiteral("/v2/shortcuts"), {.status = 503, .body = QByteArray("{}")});
    scene.view->refreshShortcuts();
    if (!scene.settle())
        return -1;
    if (!shoot(scene.window.get(), "main-sync-error"))
        return -1;
    scene.world.backend().clearOverrides();
    return written;
}

} // namespace

int writeMainWindowShots(const QString &dir, const QString &theme)
{
    return writeShots(dir, theme);
}
