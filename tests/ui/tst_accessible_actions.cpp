// What a screen reader does to a choice is what a click does: every action the accessibility
// interface of a choice-like control lists (the editor's output options and sharing, the settings'
// tabs, the model picker's rows, the history's date menu) makes the window hold the choice it
// then reports, draws it and saves it; and each is read by the label it draws.

#include "WaitUntil.h"
#include "WindowTour.h"

#include "ui/account/ModernGeneralTabView.h"
#include "ui/account/ModernProfileTabView.h"
#include "ui/account/ModernSettingsView.h"
#include "ui/account/ModernTabNavigation.h"
#include "ui/account/TabButton.h"
#include "ui/design/EditorButton.h"
#include "ui/design/IconButton.h"
#include "ui/history/PresetMenuButton.h"
#include "ui/history/PromptHistoryFilterBar.h"
#include "ui/main/AddShortcutView.h"
#include "ui/main/MainHeader.h"
#include "ui/main/ModelRowButton.h"
#include "ui/main/ModelSelector.h"
#include "ui/main/ModelSelectorHeader.h"
#include "ui/main/ModelSheet.h"
#include "ui/main/OptionCard.h"
#include "ui/main/ShortcutEditorState.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

enum class Kind { OutputChoice, Sharing, Tab, ExpandedModelRow, SheetModelRow, DateMenuItem };

QAccessibleInterface *accessible(QObject *object)
{
    return object ? QAccessible::queryAccessibleInterface(object) : nullptr;
}

bool reportsChecked(QObject *object)
{
    QAccessibleInterface *iface = accessible(object);
    return iface && iface->state().checked;
}

QString nameOf(QObject *object)
{
    QAccessibleInterface *iface = accessible(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Calls every action the interface lists, in its order, before anything settles: a screen
// reader does not wait for a window to finish answering one action before it may send another.
QStringList operate(QAccessibleInterface *iface)
{
    QAccessibleActionInterface *actions = iface ? iface->actionInterface() : nullptr;
    if (!actions)
        return {};
    const QStringList names = actions->actionNames();
    for (const QString &name : names)
        actions->doAction(name);
    return names;
}

// The menu item that reads `name`, through the menu's own interface.
QAccessibleInterface *menuItem(QMenu *menu, const QString &name)
{
    QAccessibleInterface *iface = accessible(menu);
    for (int i = 0; iface && i < iface->childCount(); ++i)
        if (QAccessibleInterface *child = iface->child(i); child && child->text(QAccessible::Name) == name)
            return child;
    return nullptr;
}

OptionCard *optionNamed(AddShortcutView *editor, const QString &title)
{
    for (OutputAction action : wire::cases<OutputAction>())
        if (editor->outputOption(action)->title() == title)
            return editor->outputOption(action);
    return nullptr;
}

} // namespace

class AccessibleActionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyActionChoosesWhatItReports_data();
    void everyActionChoosesWhatItReports();
    void dateMenuOpensOnItsChoice();
    void controlsKeepTheirLabelOncePainted_data();
    void controlsKeepTheirLabelOncePainted();

private:
    // A form ready to save but for the choice under test, each with keys of its own: the rows'
    // saves all reach the same account.
    bool fill(AddShortcutView *editor);
    // What a save of the form hands to the store.
    std::optional<Shortcut> save(AddShortcutView *editor);

    std::unique_ptr<WindowTour> m_tour;
    int m_forms = 0;
};

void AccessibleActionsTest::initTestCase()
{
    m_tour = std::make_unique<WindowTour>();
}

void AccessibleActionsTest::cleanupTestCase()
{
    m_tour.reset();
}

bool AccessibleActionsTest::fill(AddShortcutView *editor)
{
    if (!editor)
        return false;
    static const struct {
        qint64 code;
        const char *letter;
    } letters[] = {{0, "A"}, {11, "B"}, {8, "C"}, {2, "D"}, {14, "E"}, {3, "F"}, {4, "H"}, {34, "I"}, {38, "J"}, {40, "K"}};
    const auto &key = letters[m_forms++ % std::size(letters)];
    editor->state()->setName(QStringLiteral("Read aloud %1").arg(m_forms));
    editor->state()->setPrompt(QStringLiteral("Read this aloud:"));
    editor->state()->setCapturedKeys(key.code, 256 | 2048, QStringLiteral("⌘+⌥+%1").arg(QLatin1String(key.letter)));
    if (waitUntil([&] { return editor->state()->canSave(); }, 10000))
        return true;
    qWarning("the form cannot be saved: %s", qPrintable(editor->state()->saveBlocker() ? editor->state()->saveBlocker()->text : QString()));
    return false;
}

std::optional<Shortcut> AccessibleActionsTest::save(AddShortcutView *editor)
{
    QSignalSpy saved(editor, &AddShortcutView::saved);
    editor->saveButton()->click();
    if (saved.size() != 1)
        return std::nullopt;
    return saved.front().front().value<Shortcut>();
}

void AccessibleActionsTest::everyActionChoosesWhatItReports_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("choice"); // the control operated, by what it reads
    QTest::addColumn<bool>("on");        // for the check box: the state it ends in

    // Each starts from another choice than the one operated.
    QTest::newRow("output: clipboard") << "editor" << Kind::OutputChoice << "Copy to Clipboard" << true;
    QTest::newRow("output: popup") << "editor" << Kind::OutputChoice << "Show in Popup Window" << true;
    QTest::newRow("sharing: on") << "editor" << Kind::Sharing << "Share this shortcut with the community" << true;
    QTest::newRow("sharing: off") << "editor" << Kind::Sharing << "Share this shortcut with the community" << false;
    QTest::newRow("tab: profile") << "settings" << Kind::Tab << "Profile" << true;
    QTest::newRow("tab: general") << "settings-profile" << Kind::Tab << "General" << true;
    // A row of the picker that is not the chosen model.
    QTest::newRow("expanded model row") << "model-list" << Kind::ExpandedModelRow << QString() << true;
    QTest::newRow("model sheet row") << "model-sheet" << Kind::SheetModelRow << QString() << true;
    QTest::newRow("date: last 30 days") << "history" << Kind::DateMenuItem << "Last 30 days" << true;
    QTest::newRow("date: custom") << "history" << Kind::DateMenuItem << "Custom dates" << true;
    // The one already chosen: still reported, still chosen.
    QTest::newRow("date: the one shown") << "history" << Kind::DateMenuItem << "Last 7 days" << true;
}

void AccessibleActionsTest::everyActionChoosesWhatItReports()
{
    QFETCH(QString, window);
    QFETCH(Kind, kind);
    QFETCH(QString, choice);
    QFETCH(bool, on);
    QWidget *shown = m_tour->open(window);
    QVERIFY2(shown, "the window did not open");

    switch (kind) {
    case Kind::OutputChoice: {
        auto *editor = qobject_cast<AddShortcutView *>(shown);
        QVERIFY(editor && fill(editor));
        OptionCard *chosen = optionNamed(editor, choice);
        QVERIFY(chosen);
        const OutputAction wanted = chosen == editor->outputOption(OutputAction::Popup) ? OutputAction::Popup : OutputAction::Clipboard;
        editor->state()->setOutputAction(wanted == OutputAction::Popup ? OutputAction::Clipboard : OutputAction::Popup);
        QApplication::processEvents();
        QVERIFY(!reportsChecked(chosen));
        QVERIFY(!operate(accessible(chosen)).isEmpty());
        QTRY_VERIFY(!chosen->isDown());
        for (OutputAction action : wire::cases<OutputAction>()) {
            OptionCard *card = editor->outputOption(action);
            QCOMPARE(reportsChecked(card), action == wanted);
            QCOMPARE(card->isOn(), action == wanted); // drawn as chosen
        }
        QCOMPARE(editor->state()->outputAction(), wanted);
        const std::optional<Shortcut> saved = save(editor);
        QVERIFY(saved);
        QCOMPARE(saved->action, wanted);
        break;
    }
    case Kind::Sharing: {
        auto *editor = qobject_cast<AddShortcutView *>(shown);
        QVERIFY(editor && fill(editor));
        OptionCard *sharing = editor->sharingToggle();
        QCOMPARE(nameOf(sharing), choice);
        if (editor->state()->shareWithCommunity() == on)
            editor->state()->toggleSharing();
        QApplication::processEvents();
        QCOMPARE(reportsChecked(sharing), !on);
        QVERIFY(!operate(accessible(sharing)).isEmpty());
        QTRY_VERIFY(!sharing->isDown());
        QCOMPARE(reportsChecked(sharing), on);
        QCOMPARE(sharing->isOn(), on);
        QCOMPARE(editor->state()->shareWithCommunity(), on);
        const std::optional<Shortcut> saved = save(editor);
        QVERIFY(saved);
        QCOMPARE(saved->shareWithCommunity, on);
        break;
    }
    case Kind::Tab: {
        auto *settings = qobject_cast<ModernSettingsView *>(shown);
        QVERIFY(settings);
        const QList<TabButton *> tabs{settings->tabBar()->profileButton(), settings->tabBar()->generalButton()};
        const int wanted = choice == QLatin1String("Profile") ? 0 : 1;
        QCOMPARE(nameOf(tabs[wanted]), choice);
        QVERIFY(!reportsChecked(tabs[wanted]));
        QVERIFY(!operate(accessible(tabs[wanted])).isEmpty());
        QTRY_VERIFY(!tabs[wanted]->isDown());
        for (int i = 0; i < tabs.size(); ++i) {
            QCOMPARE(reportsChecked(tabs[i]), i == wanted);
            QCOMPARE(tabs[i]->isSelected(), i == wanted); // drawn as chosen
        }
        QCOMPARE(settings->selectedTab(), wanted);
        // The tab shown is the one reported.
        QWidget *profile = settings->profileTab();
        QWidget *general = settings->generalTab();
        QCOMPARE(profile && profile->isVisible(), wanted == 0);
        QCOMPARE(general && general->isVisible(), wanted == 1);
        break;
    }
    case Kind::ExpandedModelRow:
    case Kind::SheetModelRow: {
        const bool inSheet = kind == Kind::SheetModelRow;
        QPointer<ModelSheet> sheet = qobject_cast<ModelSheet *>(shown);
        auto *editor = qobject_cast<AddShortcutView *>(inSheet ? (sheet ? sheet->parentWidget()->window() : nullptr) : shown);
        QVERIFY(editor && fill(editor));
        ModelSelector *picker = editor->modelSelector();
        if (inSheet)
            QVERIFY(waitUntil([&] { return sheet && !sheet->rows().isEmpty(); }));
        const QList<ModelRowButton *> rows = inSheet ? sheet->rows() : picker->rows();
        QVERIFY(rows.size() >= 2);
        const QString before = editor->state()->selectedModel() ? editor->state()->selectedModel()->id : QString();
        ModelRowButton *row = rows.front()->model().id == before ? rows[1] : rows.front();
        const ModelInfo wanted = row->model();
        QCOMPARE(nameOf(row), wanted.displayName);
        QVERIFY(!operate(accessible(row)).isEmpty());
        // As a click: the list closes (the sheet with it) on the model picked.
        if (inSheet)
            QTRY_VERIFY(!sheet || !sheet->isVisible());
        else
            QTRY_VERIFY(!picker->isExpanded());
        QCOMPARE(picker->selectedModel()->id, wanted.id);
        QCOMPARE(nameOf(picker->header()), wanted.displayName);
        QCOMPARE(editor->state()->selectedModel()->id, wanted.id);
        if (!inSheet)
            for (ModelRowButton *each : picker->rows())
                QCOMPARE(nameOf(each), each->model().id == wanted.id ? QStringLiteral("%1, selected").arg(each->model().displayName)
                                                                     : each->model().displayName);
        const std::optional<Shortcut> saved = save(editor);
        QVERIFY(saved);
        QCOMPARE(saved->llmModel, wanted.id);
        break;
    }
    case Kind::DateMenuItem: {
        auto *filters = shown->findChild<PromptHistoryFilterBar *>();
        QVERIFY(filters);
        PresetMenuButton *button = filters->presetButton();
        // The chooser opens its menu by its own action, as by a click.
        QVERIFY(!operate(accessible(button)).isEmpty());
        QTRY_VERIFY(button->menu()->isVisible());
        QAccessibleInterface *item = menuItem(button->menu(), choice);
        QVERIFY2(item, "the menu has no such item");
        QVERIFY(!operate(item).isEmpty());
        // As a click: the menu closes on the choice.
        QTRY_VERIFY(!button->menu()->isVisible());
        for (DateRangePreset preset : wire::cases<DateRangePreset>()) {
            QAccessibleInterface *each = menuItem(button->menu(), DateRangePresets::displayName(preset));
            QVERIFY(each);
            QVERIFY(each->state().checkable);
            QCOMPARE(bool(each->state().checked), DateRangePresets::displayName(preset) == choice);
        }
        QCOMPARE(button->text(), choice);
        QCOMPARE(DateRangePresets::displayName(filters->state().dateRange), choice);
        QCOMPARE(filters->customRow()->isVisible(), filters->state().dateRange == DateRangePreset::Custom);
        break;
    }
    }
}

void AccessibleActionsTest::dateMenuOpensOnItsChoice()
{
    QWidget *shown = m_tour->open(QStringLiteral("history"));
    QVERIFY2(shown, "the window did not open");
    auto *filters = shown->findChild<PromptHistoryFilterBar *>();
    QVERIFY(filters);
    for (DateRangePreset chosen : {DateRangePreset::Last30d, DateRangePreset::Last1d}) {
        PromptHistoryFilterState state = filters->state();
        state.dateRange = chosen;
        filters->setState(state);
        filters->presetButton()->click();
        QMenu *menu = filters->presetButton()->menu();
        QTRY_VERIFY(menu->isVisible());
        // One item checked, in one exclusive group: the choice the chip shows.
        QList<QAction *> checked;
        for (QAction *action : menu->actions())
            if (action->isChecked())
                checked.append(action);
        QCOMPARE(checked.size(), 1);
        QCOMPARE(checked.front()->text(), DateRangePresets::displayName(chosen));
        QVERIFY(checked.front()->actionGroup() && checked.front()->actionGroup()->isExclusive());
        QAccessibleInterface *item = menuItem(menu, DateRangePresets::displayName(chosen));
        QVERIFY(item && item->state().checked);
        menu->hide();
    }
}

void AccessibleActionsTest::controlsKeepTheirLabelOncePainted_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name"); // empty: the model's display name
    // The cards carry a tooltip (their description), the model rows theirs (the model's id):
    // neither is what they draw as their label.
    QTest::newRow("output choice") << "editor" << "clipboard card" << "Copy to Clipboard";
    QTest::newRow("expanded model row") << "model-list" << "model row" << QString();
    QTest::newRow("model sheet row") << "model-sheet" << "model row" << QString();
    // Without text a button is read by its tooltip.
    QTest::newRow("icon button") << "main" << "settings icon" << "Settings";
}

void AccessibleActionsTest::controlsKeepTheirLabelOncePainted()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QWidget *shown = m_tour->open(window);
    QVERIFY2(shown, "the window did not open");
    QWidget *widget = nullptr;
    if (control == QLatin1String("clipboard card"))
        widget = qobject_cast<AddShortcutView *>(shown)->outputOption(OutputAction::Clipboard);
    else if (control == QLatin1String("settings icon"))
        widget = shown->findChild<MainHeader *>()->settingsButton();
    else if (control == QLatin1String("model row")) {
        QVERIFY(waitUntil([&] { return !shown->findChildren<ModelRowButton *>().isEmpty(); }));
        // Not the chosen one: it is read as chosen too.
        for (ModelRowButton *row : shown->findChildren<ModelRowButton *>())
            if (!row->isSelected())
                widget = row;
        QVERIFY(widget);
        name = static_cast<ModelRowButton *>(widget)->model().displayName;
    }
    QVERIFY(widget);
    QCOMPARE(nameOf(widget), name);
    // Drawn, and drawn again: what it is called does not follow the drawing.
    widget->grab();
    widget->grab();
    QCOMPARE(nameOf(widget), name);
    if (control == QLatin1String("settings icon")) {
        // A new tooltip is a new name, also once drawn.
        widget->setToolTip(QStringLiteral("Preferences"));
        widget->grab();
        QCOMPARE(nameOf(widget), QStringLiteral("Preferences"));
        widget->setToolTip(name);
    }
}

QTEST_MAIN(AccessibleActionsTest)
#include "tst_accessible_actions.moc"
