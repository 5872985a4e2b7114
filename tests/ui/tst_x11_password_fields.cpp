// What every client of the desktop's accessibility bus (a screen reader among them) receives while
// a password is typed, pasted and erased in the sign-in and sign-up forms: the text events as Qt's
// AT-SPI bridge sends them on the bus, heard by a listener of our own on that bus.

#include "AccessibilityBusListener.h"
#include "TestEnvironment.h"

#include "app/AppServices.h"
#include "platform/QtAccessibilitySwitch.h"
#include "ui/account/CapsuleButton.h"
#include "ui/account/CredentialField.h"
#include "ui/account/EmailPasswordAuthView.h"
#include "ui/design/PasswordTextEvents.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QClipboard>
#include <QLineEdit>
#include <QStyle>
#include <QTest>

#include <algorithm>
#include <chrono>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// One "object:text-changed" event as it reached the bus.
struct TextChange {
    QString kind; // "insert" or "delete"
    int length = 0;
    QString text;
};

// The text changes among what reached the bus, in order.
QList<TextChange> textChanges(const QList<AccessibilityBusEvent> &events)
{
    QList<TextChange> changes;
    const QString prefix = QStringLiteral("object:text-changed:");
    for (const AccessibilityBusEvent &event : events)
        if (event.kind.startsWith(prefix))
            changes.append({event.kind.mid(prefix.size()), event.detail2, event.data.toString()});
    return changes;
}

// The sign-in view of a fresh world, shown on the test's X server.
struct Forms {
    TestEnvironment world;
    EmailPasswordAuthView view{
        {world.services().account().auth(), world.env().endpoints.loginPage, std::chrono::milliseconds(3000)}};

    Forms()
    {
        view.resize(760, 900);
        view.show();
    }
    QLineEdit *field(bool signUp, const QString &name)
    {
        if (signUp != view.isSignUp())
            view.modeSwitchButton()->click();
        for (CredentialField *candidate : {view.passwordField(), view.confirmField()}) {
            if (candidate->edit()->accessibleName() == name)
                return candidate->edit();
        }
        return nullptr;
    }
};

const QString password = QStringLiteral("Jh4Tn8Ry");

} // namespace

class PasswordFieldsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void passwordsReachNoReader_data();
    void passwordsReachNoReader();
    void aFieldShowingItsTextSendsIt();

private:
    // Marks the end of what a step sent: the bus keeps one sender's signals in order, so once the
    // mark's change is heard, every change before it is too.
    bool heardUpToHere(QLineEdit *marker);

    AccessibilityBusListener m_listener;
    QList<TextChange> m_changes; // what the step under test sent
};

void PasswordFieldsTest::initTestCase()
{
    const QString failure = m_listener.join();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void PasswordFieldsTest::init()
{
    m_listener.clear();
    m_changes.clear();
}

bool PasswordFieldsTest::heardUpToHere(QLineEdit *marker)
{
    const QString mark = QStringLiteral("end-of-step-%1").arg(QRandomGenerator::global()->generate());
    marker->setText(mark);
    if (!waitUntil([&] {
            const QList<TextChange> changes = textChanges(m_listener.events());
            return std::any_of(changes.cbegin(), changes.cend(), [&](const TextChange &change) { return change.text == mark; });
        }))
        return false;
    // Keep what the field under test sent: everything up to the marker's own changes.
    m_changes = textChanges(m_listener.events());
    m_listener.clear();
    while (!m_changes.isEmpty()) {
        const TextChange last = m_changes.takeLast();
        if (last.text == mark)
            break;
    }
    while (!m_changes.isEmpty() && m_changes.last().text.startsWith(QLatin1String("end-of-step-")))
        m_changes.removeLast();
    return true;
}

void PasswordFieldsTest::passwordsReachNoReader_data()
{
    QTest::addColumn<bool>("signUp");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("inserted"); // characters the step's events say were inserted
    QTest::addColumn<int>("deleted");  // and removed

    const int length = int(password.size());
    const struct {
        bool signUp;
        const char *field;
    } fields[] = {{false, "Password"}, {true, "Password"}, {true, "Confirm Password"}};
    for (const auto &[signUp, field] : fields) {
        const QByteArray prefix = QByteArray(signUp ? "sign-up " : "sign-in ") + field + ": ";
        const QString name = QString::fromLatin1(field);
        QTest::newRow(prefix + "typed") << signUp << name << "type" << length << 0;
        QTest::newRow(prefix + "pasted") << signUp << name << "paste" << length << 0;
        QTest::newRow(prefix + "erased") << signUp << name << "erase" << 0 << length;
        QTest::newRow(prefix + "paste undone") << signUp << name << "undo" << 0 << length;
        QTest::newRow(prefix + "selection typed over") << signUp << name << "overtype" << 1 << length;
        QTest::newRow(prefix + "set by code") << signUp << name << "set" << length << 0;
    }
}

// Every key still reaches the reader as a change of the right size, so its echo says a key
// landed; not one carries a character of the password.
void PasswordFieldsTest::passwordsReachNoReader()
{
    QFETCH(bool, signUp);
    QFETCH(QString, field);
    QFETCH(QString, step);
    QFETCH(int, inserted);
    QFETCH(int, deleted);

    Forms forms;
    QLineEdit *edit = forms.field(signUp, field);
    QVERIFY(edit);
    forms.view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&forms.view));
    QLineEdit *marker = forms.view.emailField()->edit();
    edit->setFocus();

    // What the step starts from is set up before the listening starts.
    if (step != QLatin1String("type") && step != QLatin1String("paste") && step != QLatin1String("set")) {
        if (step == QLatin1String("undo")) {
            QApplication::clipboard()->setText(password);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(edit, password);
        }
        // Keys reach the field on a later turn of the event loop, as typed keys do.
        QVERIFY(waitUntil([&] { return edit->text() == password; }));
    }
    QVERIFY(heardUpToHere(marker));
    m_changes.clear();

    int keys = 1;
    QString after = password;
    if (step == QLatin1String("type")) {
        QTest::keyClicks(edit, password);
        keys = int(password.size());
    } else if (step == QLatin1String("paste")) {
        QApplication::clipboard()->setText(password);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else if (step == QLatin1String("erase")) {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        after.clear();
    } else if (step == QLatin1String("undo")) {
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        after.clear();
    } else if (step == QLatin1String("overtype")) {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_X);
        after = QStringLiteral("x");
    } else {
        edit->setText(password);
    }
    QVERIFY(waitUntil([&] { return edit->text() == after; }));
    QVERIFY(heardUpToHere(marker));

    const QChar mask = QChar(char16_t(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit)));
    int heardInserted = 0;
    int heardDeleted = 0;
    int inserts = 0;
    for (const TextChange &change : std::as_const(m_changes)) {
        QVERIFY2(change.text == QString(change.length, mask),
                 qPrintable(QStringLiteral("%1 event carried \"%2\"").arg(change.kind, change.text)));
        if (change.kind.startsWith(QLatin1String("insert"))) {
            heardInserted += change.length;
            ++inserts;
        } else {
            heardDeleted += change.length;
        }
    }
    QCOMPARE(heardInserted, inserted);
    QCOMPARE(heardDeleted, deleted);
    if (step == QLatin1String("type"))
        QCOMPARE(inserts, keys);
}

// A field that shows what is typed sends its text as before, also a password field whose echo
// mode has become Normal.
void PasswordFieldsTest::aFieldShowingItsTextSendsIt()
{
    Forms forms;
    QLineEdit *edit = forms.field(false, QStringLiteral("Password"));
    QVERIFY(edit);
    edit->setEchoMode(QLineEdit::Normal);
    QTest::keyClicks(edit, QStringLiteral("ab"));
    QVERIFY(waitUntil([&] { return edit->text() == QLatin1String("ab"); }));
    QVERIFY(heardUpToHere(forms.view.emailField()->edit()));
    QStringList texts;
    for (const TextChange &change : std::as_const(m_changes))
        texts.append(change.text);
    QCOMPARE(texts, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
}

int main(int argc, char **argv)
{
    // As the application does: Qt's bridge serves the accessibility bus from its start, with no
    // reader to turn the desktop's switches on.
    platform::QtAccessibilitySwitch::setBeforeApplication();
    QApplication app(argc, argv);
    PasswordFieldsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_password_fields.moc"
