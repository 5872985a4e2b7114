// Every window by keyboard alone and for a screen reader: Tab from the window's first focus
// visits each control once, in the order the window is drawn, and shows where it is; the
// accessibility tree names every control and tells each choice's state.

#include "AccessibleWalk.h"
#include "StandInAccounts.h"
#include "WaitUntil.h"
#include "FocusEventLog.h"
#include "FocusWalk.h"
#include "NotificationWatch.h"
#include "WindowTour.h"

#include "account/AccountServices.h"
#include "account/AuthContext.h"
#include "app/AppServices.h"
#include "ui/account/CredentialField.h"
#include "ui/account/EmailPasswordAuthView.h"
#include "ui/design/Announcement.h"
#include "ui/design/EditorButton.h"
#include "ui/design/PrimaryButton.h"
#include "ui/design/SearchField.h"
#include "ui/design/TabOrder.h"
#include "ui/history/PresetMenuButton.h"
#include "ui/history/PromptHistoryDetailView.h"
#include "ui/history/PromptHistoryFilterBar.h"
#include "ui/main/AddShortcutView.h"
#include "ui/main/ModelRowButton.h"
#include "ui/main/ModelSelector.h"
#include "ui/main/ModelSelectorHeader.h"
#include "ui/main/OptionCard.h"
#include "ui/main/ShortcutEditorState.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QApplication>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

using namespace vantrel;
using namespace vantrel::testing;

class KeyboardWalkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void tabVisitsEveryControlOnceInReadingOrder_data();
    void tabVisitsEveryControlOnceInReadingOrder();
    void accessibleTreeNamesEveryControl_data();
    void accessibleTreeNamesEveryControl();
    void firstFocus_data();
    void firstFocus();
    void tabFromLastFieldReachesSubmit_data();
    void tabFromLastFieldReachesSubmit();
    void keyTooManyKeepsTheForm_data();
    void keyTooManyKeepsTheForm();
    void keyboardModelPickKeepsTheEditor();
    void controlsAreReadAsDrawn_data();
    void controlsAreReadAsDrawn();
    void signingInHandsTheKeyboardToTheMainWindow();
    void resultWindowIsAnnounced_data();
    void resultWindowIsAnnounced();
    void readingOrder();

private:
    QWidget *openActive(const QString &name);
    // Fills the form of `window` as a user would before sending it; its last field or choice.
    QWidget *fillForm(const QString &window, QWidget *shown);
    // What sends the form of `shown` (sign-in, sign-up, editor).
    static DesignButton *submitOf(QWidget *shown);
    std::unique_ptr<WindowTour> m_tour;
};

void KeyboardWalkTest::initTestCase()
{
    // A caret that never blinks off: a focused field always shows it.
    QApplication::setCursorFlashTime(0);
    m_tour = std::make_unique<WindowTour>();
}

void KeyboardWalkTest::cleanupTestCase()
{
    m_tour.reset();
}

QWidget *KeyboardWalkTest::openActive(const QString &name)
{
    QWidget *window = m_tour->open(name);
    if (!window)
        return nullptr;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return nullptr;
    QApplication::processEvents();
    return window;
}

void KeyboardWalkTest::tabVisitsEveryControlOnceInReadingOrder_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("form"); // "as opened"; "filled", every field; "refused", its submit pressed as opened
    for (const QString &name : WindowTour::keyboardWindows())
        QTest::newRow(qPrintable(name)) << name << "as opened";
    // The forms open with their rules unmet (the submit unavailable); filled, the submit is
    // available; refused, each field to fix says why beside it.
    for (const char *name : {"sign-in", "sign-up", "editor"}) {
        QTest::addRow("%s filled", name) << name << "filled";
        QTest::addRow("%s refused", name) << name << "refused";
    }
}

void KeyboardWalkTest::tabVisitsEveryControlOnceInReadingOrder()
{
    QFETCH(QString, window);
    QFETCH(QString, form);
    QWidget *shown = openActive(window);
    QVERIFY2(shown, "the window did not open");
    // What is typed here stays out of the windows the next rows open.
    const auto fresh = qScopeGuard([this, &form] {
        if (form != QLatin1String("as opened"))
            m_tour->forget();
    });
    if (form == QLatin1String("filled")) {
        QVERIFY2(fillForm(window, shown), "the form has no last field");
    } else if (form == QLatin1String("refused")) {
        auto *submit = submitOf(shown);
        QVERIFY2(submit && !submit->isAvailable(), "the form's submit is not unavailable as it opens");
        submit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(submit, Qt::Key_Space);
        QVERIFY2(QApplication::focusWidget() != submit, "the refused press left the focus on the submit");
    }
    // The history's details lie over the table and keep the keyboard while they are open.
    QWidget *scope = shown;
    if (window == QLatin1String("detail"))
        scope = shown->findChild<PromptHistoryDetailView *>();
    QVERIFY(scope);
    FocusWalk walk(scope);
    const QList<QWidget *> controls = walk.interactiveControls();
    QVERIFY2(!controls.isEmpty(), "the window has no control");
    // A window that opens without a focus gets it with the first Tab.
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != shown)
        QTest::keyClick(shown, Qt::Key_Tab);
    QWidget *first = QApplication::focusWidget();
    QVERIFY2(first && first->window() == shown, "Tab gives the window no focus");

    const QList<QWidget *> stops = walk.walk(int(controls.size()) + 2);
    QStringList visited;
    for (QWidget *stop : stops)
        visited.append(FocusWalk::describe(stop));
    QVERIFY2(walk.closed(), qPrintable(QStringLiteral("Tab did not come back to %1 within %2 presses; it went: %3")
                                           .arg(FocusWalk::describe(first))
                                           .arg(controls.size() + 2)
                                           .arg(visited.join(QStringLiteral(" → ")))));

    // Every stop is on screen when the focus lands on it, the wrap back to the first included.
    QStringList hidden;
    for (QWidget *stop : walk.outOfView())
        hidden.append(FocusWalk::describe(stop));
    QVERIFY2(hidden.isEmpty(), qPrintable(QStringLiteral("focused out of sight: ") + hidden.join(QStringLiteral(", "))));

    QStringList missed;
    for (QWidget *control : controls)
        if (!stops.contains(control))
            missed.append(FocusWalk::describe(control));
    QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("never reached by Tab: ") + missed.join(QStringLiteral(", "))
                                          + QStringLiteral(" (whole cycle: ") + visited.join(QStringLiteral(" → ")) + QLatin1Char(')')));

    // In reading order, counted from the stop read first; a form's ways out that follow its
    // submit on purpose are checked by tabFromLastFieldReachesSubmit.
    QList<QWidget *> ordered;
    for (QWidget *stop : stops)
        if (!TabOrder::followsSubmit(stop))
            ordered.append(stop);
    QList<QRect> boxes;
    for (QWidget *stop : ordered) {
        QRect box = FocusWalk::globalBox(stop);
        // An area that holds other stops (a scrolling panel) is read where it begins.
        if (std::any_of(ordered.cbegin(), ordered.cend(), [stop](QWidget *other) { return other != stop && stop->isAncestorOf(other); }))
            box.setHeight(1);
        boxes.append(box);
    }
    int top = 0;
    for (int i = 1; i < boxes.size(); ++i)
        if (ReadingOrder::readsBefore(boxes[i], boxes[top]))
            top = i;
    const QList<QRect> rotated = boxes.mid(top) + boxes.mid(0, top);
    const QList<QWidget *> rotatedStops = ordered.mid(top) + ordered.mid(0, top);
    QStringList disorder;
    for (int i : ReadingOrder::outOfOrder(rotated))
        disorder.append(QStringLiteral("%1 at (%2,%3 %4x%5) → %6 at (%7,%8 %9x%10)")
                            .arg(FocusWalk::describe(rotatedStops[i]))
                            .arg(rotated[i].x()).arg(rotated[i].y()).arg(rotated[i].width()).arg(rotated[i].height())
                            .arg(FocusWalk::describe(rotatedStops[i + 1]))
                            .arg(rotated[i + 1].x()).arg(rotated[i + 1].y()).arg(rotated[i + 1].width()).arg(rotated[i + 1].height()));
    QVERIFY2(disorder.isEmpty(), qPrintable(QStringLiteral("Tab goes against the drawn order: ") + disorder.join(QStringLiteral("; "))
                                            + QStringLiteral(" (whole cycle: ") + visited.join(QStringLiteral(" → ")) + QLatin1Char(')')));

    // Each stop is named: a screen reader says what the focus landed on.
    QStringList unnamed;
    for (QWidget *stop : stops) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(stop);
        if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.append(FocusWalk::describe(stop));
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("focus stops without a name: ") + unnamed.join(QStringLiteral(", "))));

    // Each stop shows that it holds the focus.
    QStringList unseen;
    for (QWidget *stop : stops) {
        stop->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        if (!FocusWalk::focusShows(stop))
            unseen.append(FocusWalk::describe(stop));
    }
    QVERIFY2(unseen.isEmpty(), qPrintable(QStringLiteral("focus not shown on: ") + unseen.join(QStringLiteral(", "))));

    // And back: Shift+Tab closes the same cycle.
    first->setFocus(Qt::TabFocusReason);
    const QList<QWidget *> back = walk.walk(int(controls.size()) + 2, true);
    QVERIFY2(walk.closed(), "Shift+Tab did not come back to the first focus");
    QCOMPARE(back.size(), stops.size());
}

void KeyboardWalkTest::accessibleTreeNamesEveryControl_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("choices");
    for (const QString &name : WindowTour::keyboardWindows()) {
        QStringList choices;
        if (name == QLatin1String("editor"))
            choices = {QStringLiteral("Show in Popup Window"), QStringLiteral("Copy to Clipboard"),
                       QStringLiteral("Share this shortcut with the community")};
        else if (name.startsWith(QLatin1String("settings")))
            choices = {QStringLiteral("Profile"), QStringLiteral("General")};
        QTest::newRow(qPrintable(name)) << name << choices;
    }
}

void KeyboardWalkTest::accessibleTreeNamesEveryControl()
{
    QFETCH(QString, window);
    QFETCH(QStringList, choices);
    QWidget *shown = openActive(window);
    QVERIFY2(shown, "the window did not open");
    // What a control is called may follow what it last drew.
    shown->grab();
    const AccessibleWalk tree(shown);
    const QStringList problems = tree.problems();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    QCOMPARE(tree.window().name, shown->windowTitle());
    int checked = 0;
    for (const QString &choice : choices) {
        const AccessibleWalk::Element *element = tree.find(choice);
        QVERIFY2(element, qPrintable(choice + QStringLiteral(" is not in the tree")));
        QVERIFY2(AccessibleWalk::isChoice(element->role) && element->state.checkable,
                 qPrintable(choice + QStringLiteral(" is not exposed as a choice")));
        checked += element->state.checked ? 1 : 0;
    }
    if (window != QLatin1String("editor") && !choices.isEmpty())
        QCOMPARE(checked, 1); // one tab is shown
}

void KeyboardWalkTest::firstFocus_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    // The result window offers what comes next: the follow-up field after an answer, the way
    // out after a failure (never the header's close button, drawn first).
    QTest::newRow("result") << "result" << "Follow-up message";
    QTest::newRow("result-error") << "result-error" << "Done";
}

void KeyboardWalkTest::firstFocus()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QWidget *shown = openActive(window);
    QVERIFY2(shown, "the window did not open");
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus && focus->window() == shown, "the window holds no focus");
    QCOMPARE(FocusWalk::describe(focus).section(QLatin1Char('\''), 1, 1), control);
    QVERIFY(FocusWalk::focusShows(focus));
}

QWidget *KeyboardWalkTest::fillForm(const QString &window, QWidget *shown)
{
    if (window == QLatin1String("editor")) {
        auto *editor = qobject_cast<AddShortcutView *>(shown);
        if (!editor)
            return nullptr;
        editor->state()->setName(QStringLiteral("Fix grammar"));
        editor->state()->setPrompt(QStringLiteral("Fix the grammar of this text."));
        editor->state()->setCapturedKeys(40, 768, QStringLiteral("⌘+⇧+K"));
        QApplication::processEvents();
        return editor->sharingToggle();
    }
    if (auto *filters = shown->findChild<PromptHistoryFilterBar *>()) {
        QTest::keyClicks(filters->searchField()->lineEdit(), QStringLiteral("meeting"));
        return filters->presetButton();
    }
    auto *auth = shown->findChild<EmailPasswordAuthView *>();
    if (!auth)
        return nullptr;
    QTest::keyClicks(auth->emailField()->edit(), QStringLiteral("ada@example.com"));
    QTest::keyClicks(auth->passwordField()->edit(), QStringLiteral("Correct-Horse-9"));
    if (!auth->isSignUp())
        return auth->passwordField()->edit();
    QTest::keyClicks(auth->nameField()->edit(), QStringLiteral("Ada"));
    QTest::keyClicks(auth->confirmField()->edit(), QStringLiteral("Correct-Horse-9"));
    return auth->confirmField()->edit();
}

DesignButton *KeyboardWalkTest::submitOf(QWidget *shown)
{
    if (auto *editor = qobject_cast<AddShortcutView *>(shown))
        return editor->saveButton();
    if (auto *auth = shown->findChild<EmailPasswordAuthView *>())
        return auth->submitButton();
    return nullptr;
}

void KeyboardWalkTest::tabFromLastFieldReachesSubmit_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("submit");
    QTest::addColumn<QString>("exit");
    // One Tab too many after the last field lands on what sends the form, never on a control
    // that leaves it and drops what was typed; those come after the submit.
    QTest::newRow("sign-in") << "sign-in" << "Sign In" << "Don't have an account? Sign Up";
    QTest::newRow("sign-up") << "sign-up" << "Create Account" << "Back to Sign In";
    QTest::newRow("editor") << "editor" << "Create Shortcut" << "Cancel";
    QTest::newRow("history filters") << "history" << "Apply" << "Reset";
}

void KeyboardWalkTest::tabFromLastFieldReachesSubmit()
{
    QFETCH(QString, window);
    QFETCH(QString, submit);
    QFETCH(QString, exit);
    QWidget *shown = openActive(window);
    QVERIFY2(shown, "the window did not open");
    QWidget *last = fillForm(window, shown);
    QVERIFY2(last, "the form has no last field");
    last->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    const auto named = [](QWidget *w) {
        QAccessibleInterface *iface = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
        return iface ? iface->text(QAccessible::Name) : QString();
    };
    QCOMPARE(named(QApplication::focusWidget()), submit);
    QVERIFY(QApplication::focusWidget()->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(named(QApplication::focusWidget()), exit);
}

void KeyboardWalkTest::keyTooManyKeepsTheForm_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("typed"); // into the fields from the first, by Tab
    QTest::addColumn<QString>("submit");
    QTest::addColumn<QString>("fix");       // where a press of the submit sends the focus
    QTest::addColumn<QString>("said");
    // A form not yet complete: its submit cannot be pressed, yet one Tab too many from the last
    // field and a Space never throw away what was typed.
    QTest::newRow("sign-in, no address")
        << "sign-in" << QStringList{"", "Correct1Horse"} << "Sign In" << "Email" << "Enter your email address.";
    QTest::newRow("sign-in, address without its top-level part")
        << "sign-in" << QStringList{"ada@example", "Correct1Horse"} << "Sign In" << "Email"
        << "Please enter a valid email address (e.g., name@example.com)";
    QTest::newRow("sign-up, password without a capital and a digit")
        << "sign-up" << QStringList{"ada@example.com", "Ada", "walkwalk", "walkwalk"} << "Create Account" << "Password"
        << "The password still needs one uppercase letter and one number.";
    QTest::newRow("sign-up, no name")
        << "sign-up" << QStringList{"ada@example.com", "", "Correct1Horse", "Correct1Horse"} << "Create Account" << "Name"
        << "Enter your name.";
    QTest::newRow("new shortcut without keys")
        << "editor" << QStringList{"Fix grammar", "Fix the grammar of this text."} << "Create Shortcut" << "Capture Shortcut"
        << ShortcutEditorState::keysNeededText;
}

void KeyboardWalkTest::keyTooManyKeepsTheForm()
{
    QFETCH(QString, window);
    QFETCH(QStringList, typed);
    QFETCH(QString, submit);
    QFETCH(QString, fix);
    QFETCH(QString, said);
    QWidget *shown = openActive(window);
    QVERIFY2(shown, "the window did not open");
    const auto focus = [] { return QApplication::focusWidget(); };
    const auto named = [](QWidget *w) {
        QAccessibleInterface *iface = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
        return iface ? iface->text(QAccessible::Name) : QString();
    };
    const auto press = [&](Qt::Key key) { QTest::keyClick(focus(), key); };

    // Typed as a user types: the form opens on its first field.
    auto *auth = shown->findChild<EmailPasswordAuthView *>();
    auto *editor = qobject_cast<AddShortcutView *>(shown);
    QList<QWidget *> fields;
    if (editor)
        fields = {editor->nameField(), editor->promptField()};
    else if (auth && auth->isSignUp())
        fields = {auth->emailField()->edit(), auth->nameField()->edit(), auth->passwordField()->edit(), auth->confirmField()->edit()};
    else if (auth)
        fields = {auth->emailField()->edit(), auth->passwordField()->edit()};
    QCOMPARE(fields.size(), typed.size());
    if (auth) {
        // The tour keeps its sign-in window from test to test: start from an empty form.
        QCOMPARE(auth->isSignUp(), window == QLatin1String("sign-up"));
        for (QWidget *field : fields)
            static_cast<QLineEdit *>(field)->clear();
        fields.first()->setFocus(Qt::OtherFocusReason);
    }
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // The editor's prompt lies past the key capture, which this form leaves empty.
        if (editor && i > 0)
            fields[i]->setFocus(Qt::TabFocusReason);
        QCOMPARE(focus(), fields[i]);
        QTest::keyClicks(focus(), typed[i]);
        if (!editor)
            press(Qt::Key_Tab);
    }
    // The editor's last choice is the sharing toggle.
    if (editor) {
        editor->sharingToggle()->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Tab);
    }

    // The submit, unavailable and saying why, is where the Tab lands.
    QCOMPARE(named(focus()), submit);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(focus());
    QVERIFY(iface->state().disabled);
    QCOMPARE(iface->text(QAccessible::Description), said);
    {
        FocusEventLog focusEvents;
        press(Qt::Key_Space);
        QVERIFY(shown->isVisible());
        QCOMPARE(named(focus()), fix);
        // The focus event the refusal causes is what a screen reader speaks: it says why.
        QVERIFY2(!focusEvents.entries().isEmpty(), "the refusal moved the focus without a focus event");
        QCOMPARE(focusEvents.entries().last().widget.data(), focus());
        QCOMPARE(focusEvents.entries().last().description, said);
    }
    // And it is written beside the field to fix, in words.
    if (editor) {
        QCOMPARE(editor->noteText(ShortcutEditorState::FormPart::Keys), said);
    } else {
        CredentialField *fixed = nullptr;
        for (CredentialField *each : {auth->emailField(), auth->nameField(), auth->passwordField(), auth->confirmField()})
            if (each->edit() == focus())
                fixed = each;
        QVERIFY(fixed);
        QVERIFY(fixed->isHintShown());
        QCOMPARE(fixed->hint(), said);
    }
    // The form leaves it to that focus event: its announcement would say it a second time.
    auto *announcement = shown->findChild<Announcement *>();
    QVERIFY(announcement);
    QCOMPARE(announcement->text(), QString());
    const auto values = [&] {
        QStringList out;
        for (QWidget *field : fields)
            out.append(qobject_cast<QLineEdit *>(field) ? static_cast<QLineEdit *>(field)->text()
                                                         : static_cast<QPlainTextEdit *>(field)->toPlainText());
        return out;
    };
    QCOMPARE(values(), typed);
    if (editor) {
        QVERIFY(editor->isVisible());
        return;
    }
    QCOMPARE(auth->isSignUp(), window == QLatin1String("sign-up"));
    QCOMPARE(m_tour->world().backend().countOf("POST", QStringLiteral("/v2/auth/signup"))
                 + m_tour->world().backend().countOf("POST", QStringLiteral("/v2/auth/signin")),
             0);
    if (!auth->isSignUp())
        return;

    // Back to sign-in and into sign-up again, by keys: the sign-up form is as it was left.
    auth->submitButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    QCOMPARE(named(focus()), QStringLiteral("Back to Sign In"));
    press(Qt::Key_Space);
    QVERIFY(!auth->isSignUp());
    QCOMPARE(focus(), auth->emailField()->edit());
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    QCOMPARE(named(focus()), QStringLiteral("Sign In"));
    press(Qt::Key_Tab);
    QCOMPARE(named(focus()), QStringLiteral("Don't have an account? Sign Up"));
    press(Qt::Key_Space);
    QVERIFY(auth->isSignUp());
    QCOMPARE(values(), typed);
}

void KeyboardWalkTest::keyboardModelPickKeepsTheEditor()
{
    auto *editor = qobject_cast<AddShortcutView *>(openActive(QStringLiteral("model-list")));
    QVERIFY2(editor, "the editor did not open with its model list");
    ModelSelector *picker = editor->modelSelector();
    QVERIFY(picker->isExpanded());
    picker->header()->setFocus(Qt::TabFocusReason);
    // The rows follow the header they are drawn under.
    const QList<ModelRowButton *> rows = picker->rows();
    QVERIFY(rows.size() >= 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), rows[0]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), rows[1]);
    const QString picked = rows[1]->model().id;

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(!picker->isExpanded());
    QCOMPARE(picker->selectedModel()->id, picked);
    QCOMPARE(QApplication::focusWidget(), picker->header());
    // The next Space opens the list again; the editor stays.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(picker->isExpanded());
    QVERIFY(editor->isVisible());
}

void KeyboardWalkTest::controlsAreReadAsDrawn_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    // Named by the label on screen; the longer text under it is the description.
    QTest::newRow("popup choice") << "editor" << "Show in Popup Window" << "Display results in a popup window";
    QTest::newRow("clipboard choice") << "editor" << "Copy to Clipboard" << "Copy results directly to clipboard";
    // Two buttons that read "Copy" say which text each copies.
    QTest::newRow("copy input") << "detail" << "Copy Input" << QString();
    QTest::newRow("copy output") << "detail" << "Copy Output" << QString();
    // An ampersand drawn is an ampersand read, not a mnemonic.
    QTest::newRow("ampersand") << "settings-profile" << "View Details & Manage Plans" << QString();
}

void KeyboardWalkTest::controlsAreReadAsDrawn()
{
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QWidget *shown = openActive(window);
    QVERIFY2(shown, "the window did not open");
    shown->grab();
    const AccessibleWalk tree(shown);
    const AccessibleWalk::Element *element = tree.find(name);
    QStringList names;
    for (const AccessibleWalk::Element &e : tree.elements())
        if (AccessibleWalk::isInteractive(e.role))
            names.append(e.name);
    QVERIFY2(element, qPrintable(name + QStringLiteral(" is not in the tree; it names: ") + names.join(QStringLiteral(" | "))));
    if (!description.isNull())
        QCOMPARE(element->description, description);
}

void KeyboardWalkTest::signingInHandsTheKeyboardToTheMainWindow()
{
    QWidget *shown = openActive(QStringLiteral("sign-in"));
    QVERIFY2(shown, "the window did not open");
    m_tour->world().backend().module<StandInAccounts>().createAccount(QStringLiteral("walker@example.com"),
                                                                      QStringLiteral("Correct1Horse"));
    auto *auth = shown->findChild<EmailPasswordAuthView *>();
    QVERIFY(auth);
    QCOMPARE(QApplication::focusWidget(), auth->emailField()->edit());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("walker@example.com"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Correct1Horse"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), auth->submitButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(waitUntil([&] { return m_tour->world().services().account().authContext()->isAuthenticated(); }));
    QApplication::processEvents();
    // The keyboard is not left with nothing: it starts from the main window's first control.
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus && focus->window() == shown && focus->isVisible(), qPrintable(FocusWalk::describe(focus)));
    // The control read first.
    const QList<QWidget *> controls = FocusWalk(shown).interactiveControls();
    QVERIFY(!controls.isEmpty());
    QWidget *first = *std::min_element(controls.begin(), controls.end(), [](QWidget *a, QWidget *b) {
        return ReadingOrder::readsBefore(FocusWalk::globalBox(a), FocusWalk::globalBox(b));
    });
    QCOMPARE(FocusWalk::describe(focus), FocusWalk::describe(first));
    QVERIFY(FocusWalk::focusShows(focus));
}

void KeyboardWalkTest::resultWindowIsAnnounced_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("said");
    // The window opens without the focus: what it shows is said as it appears, its title first.
    QTest::newRow("answer") << "result"
                            << "Fix grammar: They're going to the meeting tomorrow, and they want the slides ready by noon.";
    QTest::newRow("failure") << "result-error"
                             << "Fix grammar: Network error: The backend could not be reached. Please check your connection "
                                "and try again.";
}

void KeyboardWalkTest::resultWindowIsAnnounced()
{
    QFETCH(QString, window);
    QFETCH(QString, said);
    NotificationWatch alerts;
    QWidget *shown = m_tour->open(window);
    QVERIFY2(shown, "the window did not open");
    QVERIFY2(!alerts.said.isEmpty(), "nothing was announced");
    QCOMPARE(alerts.said.last(), said);
    // Its title first, then what it shows: the window's own name stays its title.
    QCOMPARE(AccessibleWalk(shown).window().name, QStringLiteral("Fix grammar"));
}

void KeyboardWalkTest::readingOrder()
{
    // Same row: left first; different rows: the upper first, whatever the left edges.
    QVERIFY(ReadingOrder::readsBefore(QRect(0, 0, 10, 10), QRect(20, 2, 10, 10)));
    QVERIFY(ReadingOrder::readsBefore(QRect(50, 0, 10, 10), QRect(0, 30, 10, 10)));
    QVERIFY(!ReadingOrder::readsBefore(QRect(0, 30, 10, 10), QRect(50, 0, 10, 10)));
    QCOMPARE(ReadingOrder::outOfOrder({QRect(0, 0, 10, 10), QRect(0, 30, 10, 10), QRect(0, 15, 10, 10)}), QList<int>{1});
}

QTEST_MAIN(KeyboardWalkTest)
#include "tst_keyboard_walk.moc"
