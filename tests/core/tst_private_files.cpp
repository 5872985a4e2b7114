// The settings file holds the user's data and window state: only its owner may read it, also
// where an earlier build left it readable to everyone.
#include "core/Environment.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace vantrel;

namespace {
int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
}

class PrivateFilesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void settingsFileIsTheUsersAlone_data();
    void settingsFileIsTheUsersAlone();

private:
    QTemporaryDir m_home;
    QString m_configHome;
};

void PrivateFilesTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The usual umask: without care every file would come out 0644 and folders 0755.
    ::umask(022);
    // Read once by QSettings for the whole process: set before any settings object exists.
    m_configHome = m_home.filePath(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configHome));
}

void PrivateFilesTest::settingsFileIsTheUsersAlone_data()
{
    QTest::addColumn<bool>("leftByEarlierBuild");
    QTest::newRow("first start") << false;
    QTest::newRow("file left readable by an earlier build") << true;
}

void PrivateFilesTest::settingsFileIsTheUsersAlone()
{
    QFETCH(bool, leftByEarlierBuild);
    QDir(m_configHome).removeRecursively();
    const QString folder = m_configHome + QStringLiteral("/Vantrel");
    const QString file = folder + QStringLiteral("/Vantrel.conf");
    if (leftByEarlierBuild) {
        QVERIFY(QDir().mkpath(folder));
        QFile earlier(file);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("[General]\ntotalActions=7\n");
        earlier.close();
        QCOMPARE(modeOf(file), 0644);
    }
    {
        Environment env;
        QSettings *settings = env.settings();
        QCOMPARE(settings->fileName(), file);
        settings->setValue(QStringLiteral("shortcuts"), QByteArray("[]"));
        settings->sync();
        QCOMPARE(settings->status(), QSettings::NoError);
        if (leftByEarlierBuild)
            QCOMPARE(settings->value(QStringLiteral("totalActions")).toInt(), 7);
    }
    QCOMPARE(modeOf(file), 0600);
    if (!leftByEarlierBuild) {
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(m_configHome), 0700);
    }
    // A later rewrite keeps it so.
    QSettings again(QStringLiteral("Vantrel"), QStringLiteral("Vantrel"));
    again.setValue(QStringLiteral("totalActions"), 8);
    again.sync();
    QCOMPARE(modeOf(file), 0600);
}

QTEST_GUILESS_MAIN(PrivateFilesTest)
#include "tst_private_files.moc"
