#include "account/KeychainManager.h"
#include "core/SettingsWrite.h"
#include "platform/fake/MemorySecretStore.h"
#include "shortcuts/CloudShortcutStoreV2.h"
#include "ui/account/SavedSignInNotice.h"
#include "ui/account/SignInNotKeptBanner.h"
#include "AccountTesting.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>

#include <memory>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

enum class Folder { Writable, ReadOnly, Full };

// A settings folder of its own: a small tmpfs that can be made read-only or filled to the last
// byte. Mounting needs privileges; without them the test is skipped.
class SettingsFolder
{
public:
    bool mount()
    {
        if (!m_dir.isValid())
            return false;
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, "size=16k,mode=0700") == 0;
        return m_mounted;
    }
    ~SettingsFolder()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
    QByteArray onDisk() const
    {
        QFile file(settingsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // From now on the settings file cannot be written.
    bool breakWrites(Folder how)
    {
        if (how == Folder::ReadOnly)
            return ::mount(nullptr, QFile::encodeName(m_dir.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, "size=16k") == 0;
        if (how == Folder::Full) {
            QFile filler(m_dir.filePath(QStringLiteral("filler")));
            if (!filler.open(QIODevice::WriteOnly))
                return false;
            const QByteArray block(512, 'f');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            return true;
        }
        return true;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

} // namespace

Q_DECLARE_METATYPE(Folder)

class SettingsWritesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signOutThatMayNotStick_data();
    void signOutThatMayNotStick();
    void unsavedSignInOverAnotherAccount_data();
    void unsavedSignInOverAnotherAccount();
    void additionThatWasNotSaved_data();
    void additionThatWasNotSaved();
    void writableAgainIsSavedAgain();

private:
    static void folders();
};

void SettingsWritesTest::folders()
{
    QTest::addColumn<Folder>("folder");
    QTest::newRow("writable") << Folder::Writable;
    QTest::newRow("read-only") << Folder::ReadOnly;
    QTest::newRow("full") << Folder::Full;
}

void SettingsWritesTest::signOutThatMayNotStick_data()
{
    folders();
}

// The keyring keeps the item (locked) and the settings cannot take the mark that would remove it
// at the next start: the notice must not promise that the sign-out sticks.
void SettingsWritesTest::signOutThatMayNotStick()
{
    QFETCH(Folder, folder);
    SettingsFolder settings;
    if (!settings.mount())
        QSKIP("mounting a tmpfs is not permitted here");
    TestEnvironment world;
    world.env().setSettingsFile(settings.settingsFile());
    auto *keychain = world.account().keychain();
    auto *secrets = world.secretStore();
    const FirebaseUser user{"u1", "a@example.com", {}, true, QStringLiteral("token-1"), {}};
    QVERIFY(await(keychain->storeSession(user)));
    SavedSignInNotice notice(keychain, nullptr);

    QVERIFY(settings.breakWrites(folder));
    secrets->setLocked(true);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Failed to remove session")));
    if (folder != Folder::Writable)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("settings file could not be written")));
    await(keychain->clearSession());
    QCOMPARE(keychain->readProblem(), KeychainManager::ReadProblem::NotRemoved);
    QCOMPARE(keychain->removalMarkNotSaved(), folder != Folder::Writable);
    QCOMPARE(notice.text(), folder == Folder::Writable ? SavedSignInNotice::notRemovedText() : SavedSignInNotice::notRemovedNotMarkedText());

    // What the next start finds: without the mark, the saved sign-in still in the keyring signs
    // the user back in. (Read from the disk: QSettings objects of one process share what they
    // could not write.)
    QCOMPARE(settings.onDisk().contains("sessionRemovalPending"), folder == Folder::Writable);
    QVERIFY(secrets->contains(KeychainManager::service, KeychainManager::sessionKey));
}

void SettingsWritesTest::unsavedSignInOverAnotherAccount_data()
{
    folders();
}

// Another account's sign-in is saved; the keyring refuses the new one's, and the settings cannot
// take the mark that would remove the older one at the next start either: the banner must not
// leave the user thinking only this sign-in is at stake.
void SettingsWritesTest::unsavedSignInOverAnotherAccount()
{
    QFETCH(Folder, folder);
    SettingsFolder settings;
    if (!settings.mount())
        QSKIP("mounting a tmpfs is not permitted here");
    TestEnvironment world;
    world.env().setSettingsFile(settings.settingsFile());
    auto *keychain = world.account().keychain();
    auto *secrets = world.secretStore();
    QVERIFY(await(keychain->storeSession(FirebaseUser{"u1", "a@example.com", {}, true, QStringLiteral("token-1"), {}})));
    SignInNotKeptBanner banner(keychain);

    QVERIFY(settings.breakWrites(folder));
    secrets->setLocked(true);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Failed to store session")));
    if (folder != Folder::Writable)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("settings file could not be written")));
    QVERIFY(!await(keychain->storeSession(FirebaseUser{"u2", "b@example.com", {}, true, QStringLiteral("token-2"), {}})));
    QVERIFY(keychain->sessionNotKept());
    QCOMPARE(keychain->removalMarkNotSaved(), folder != Folder::Writable);
    QCOMPARE(banner.shownDetail(), folder == Folder::Writable ? SignInNotKeptBanner::detailText() : SignInNotKeptBanner::detailNotMarkedText());
    // What the next start finds: the mark that keeps the older account out, where it could be written.
    QCOMPARE(settings.onDisk().contains("sessionRemovalPending"), folder == Folder::Writable);
}

void SettingsWritesTest::additionThatWasNotSaved_data()
{
    folders();
}

// An addition the backend refused is kept on this computer until it can be sent, and the user
// is told so; where the settings cannot take it, the user is told that instead.
void SettingsWritesTest::additionThatWasNotSaved()
{
    QFETCH(Folder, folder);
    SettingsFolder settings;
    if (!settings.mount())
        QSKIP("mounting a tmpfs is not permitted here");
    TestEnvironment world;
    world.env().setSettingsFile(settings.settingsFile());
    signInWithoutShortcuts(world);
    auto *store = world.content().shortcuts();
    store->start();
    QVERIFY(waitUntil([&] { return store->lastSyncTime().has_value() && !store->isLoading(); }));
    QVERIFY(settings.breakWrites(folder));
    world.backend().overrideRoute("POST", "/v2/shortcuts", RouteOverride{503, QByteArray(R"({"error":"unavailable","message":"down"})")});

    Shortcut s;
    s.id = QStringLiteral("s-1");
    s.name = QStringLiteral("Mine");
    s.promptTemplate = QStringLiteral("Rewrite:");
    s.llmModel = QStringLiteral("gpt-4o");
    s.keySequence = QStringLiteral("⌘+⇧+N");
    s.createdAt = s.updatedAt = QStringLiteral("2025-01-01T00:00:00.000Z");
    if (folder != Folder::Writable)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("settings file could not be written")));
    store->addShortcut(s);
    QVERIFY(waitUntil([&] { return store->syncError().has_value(); }));
    const QString kept = QStringLiteral("Shortcut saved locally. Cloud sync failed: Server error 503: down");
    const QString lost = QStringLiteral("Shortcut could not be saved: the settings file cannot be written. Cloud sync failed: Server error 503: down");
    QCOMPARE(*store->syncError(), folder == Folder::Writable ? kept : lost);
    // On show for this run either way.
    QCOMPARE(store->shortcuts().size(), 1);
    // What the next start finds.
    QCOMPARE(settings.onDisk().contains("pending_shortcuts"), folder == Folder::Writable);
}

// A failed write leaves no mark on later ones: once the disk has room again, writes succeed
// and are reported so.
void SettingsWritesTest::writableAgainIsSavedAgain()
{
    SettingsFolder settings;
    if (!settings.mount())
        QSKIP("mounting a tmpfs is not permitted here");
    QSettings file(settings.settingsFile(), QSettings::IniFormat);
    file.setValue(QStringLiteral("a"), 1);
    QVERIFY(SettingsWrite::commit(file));
    QVERIFY(settings.breakWrites(Folder::Full));
    file.setValue(QStringLiteral("b"), QByteArray(4096, 'b'));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("settings file could not be written")));
    QVERIFY(!SettingsWrite::commit(file));
    QVERIFY(QFile::remove(QDir(QFileInfo(settings.settingsFile()).absolutePath()).filePath(QStringLiteral("filler"))));
    QVERIFY(SettingsWrite::commit(file));
    QVERIFY(settings.onDisk().contains(QByteArray(4096, 'b')));
}

QTEST_MAIN(SettingsWritesTest)
#include "tst_settings_writes.moc"
