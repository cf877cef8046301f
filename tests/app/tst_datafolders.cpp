/*
 * Checks where the program keeps its database, settings and lock folder, in a portable application
 * folder and in an installed one. initTestCase points the user's folders into a temporary
 * directory; the tests then make application folders and either ask DataFolders::resolve or
 * construct the whole data module. Environment, organisation and database override belong to the
 * process, so what one test leaves behind reaches the next. The portable first start has to run
 * first: it finds FIREBIRD_LOCK unset and leaves the database copy that later tests use.
 */
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "appfolder.h"
#include "app/application.h"
#include "data/datafolders.h"
#include "messagerecorder.h"
#include "app/mainwindowfeatures.h"
#include "app/quorinbaremainunit.h"
#include "data/quorinbrmaindata.h"
#include "app/usersettings.h"

using namespace Qt::StringLiterals;
using data::DataFolders;

namespace {

const QString kDatabaseName = u"VIDURIVUVUZARI.FDB"_s;

// The message is compared as a whole, including the carriage return and line feed before the path.
QString createdMessage(const QString& path) { return u"Database: \r\n"_s + path + u" is created!"_s; }

void markInstalled(const QString& folder) {
  QFile marker(folder + QLatin1StringView(DataFolders::installedMarker));
  QVERIFY(marker.open(QIODevice::WriteOnly));
}

// Sets the organisation as the program does, and clears it however a test ends.
struct OrganisationGuard {
  OrganisationGuard() { SetOrganisation(); }
  // The organisation is process-wide and takes part in the paths Qt builds, so the other tests
  // need it empty again.
  ~OrganisationGuard() {
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setOrganizationDomain(QString());
  }
};

// The substitute text keeps a missing file apart from an empty one and shows up in the message of
// a failed comparison.
QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Creates the folders on the way to `path`, because the old settings folder does not exist until a
// test needs it.
void writeFile(const QString& path, const QByteArray& content) {
  QVERIFY(QDir().mkpath(QFileInfo(path).path()));
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(content), content.size());
}

// Clears the run's database override however a test ends.
struct OverrideGuard {
  // An empty path means no override, which the rows that choose the database by settings file rely
  // on.
  explicit OverrideGuard(const QString& path) { data::setDatabaseOverride(path); }
  ~OverrideGuard() { data::setDatabaseOverride(QString()); }
};

}  // namespace

class TestDataFolders : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void portableFirstStartKeepsEverythingBesideTheExecutable();
  void installedFirstStartUsesTheUsersFolders();
  void installedReadsSettingsFromTheUsersConfigFolder();
  void mode_data();
  void mode();
  void readOnlyFolderIsInstalled();
  void databaseChoice_data();
  void databaseChoice();
  void organisationLeavesTheUsersFoldersInPlace();
  void settingsFileMovesFromTheOldPlaceOnce_data();
  void settingsFileMovesFromTheOldPlaceOnce();

 private:
  QString newAppFolder(bool installed);

  QTemporaryDir m_dir;
  // Numbers the application folders: app1, app2 and so on.
  int m_folders = 0;
  QString m_userData;    // the user's data folder of the program
  QString m_userConfig;  // the user's config folder of the program
  QString m_seeded;      // a copy of a first start's database
};

void TestDataFolders::initTestCase() {
  QVERIFY(m_dir.isValid());
  // The user's folders of this test, and the name they are kept under.
  QCoreApplication::setApplicationName(u"Brisvane"_s);
  // With both XDG variables set, data and settings go to home/data and home/config, not to
  // .local/share and .config below HOME.
  qputenv("HOME", QFile::encodeName(m_dir.filePath(u"home"_s)));
  qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(u"home/data"_s)));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(u"home/config"_s)));
  // The last part is the application name set above. The trailing slash lets file names be
  // appended and matches the form DataFolders returns.
  m_userData = m_dir.filePath(u"home/data/Brisvane/"_s);
  m_userConfig = m_dir.filePath(u"home/config/Brisvane/"_s);
  qunsetenv("ISC_PASSWORD");
  // The program decides the lock folder when nobody else has.
  qunsetenv("FIREBIRD_LOCK");
}

// Makes a fresh folder for each call, so no database or settings file of an earlier test lies in
// it.
QString TestDataFolders::newAppFolder(bool installed) {
  const QString folder = testsupport::makeApplicationFolder(m_dir.filePath(u"app%1"_s.arg(++m_folders)));
  if (installed) markInstalled(folder);
  return folder;
}

void TestDataFolders::portableFirstStartKeepsEverythingBesideTheExecutable() {
  const QString folder = newAppFolder(false);
  testsupport::MessageRecorder recorder;
  TQuorinBRDataModule module(folder);
  QCOMPARE(module.ZConnectionMain->Database(), folder + kDatabaseName);
  QCOMPARE(module.ZConnectionMain->LibraryLocation(), folder + u"fb464/libfbclient.so"_s);
  QCOMPARE(recorder.texts(), QStringList{createdMessage(folder + kDatabaseName)});
  QVERIFY(!QFileInfo::exists(m_userData));

  // The engine keeps its locks beside the database, where everyone who opens
  // this file meets them.
  const QString lockFolder = folder + u".firebird-lock"_s;
  QCOMPARE(qEnvironmentVariable("FIREBIRD_LOCK"), lockFolder);
  // Files in the folder show that the engine really works there, and that the variable was set in
  // time for it.
  QVERIFY(!QDir(lockFolder).isEmpty(QDir::Files | QDir::Hidden | QDir::System));

  // Later tests copy this file to where they expect the database. The program then finds one,
  // creates none and has no message to show.
  m_seeded = m_dir.filePath(u"seeded.fdb"_s);
  QVERIFY(QFile::copy(folder + kDatabaseName, m_seeded));
}

void TestDataFolders::installedFirstStartUsesTheUsersFolders() {
  const QString folder = newAppFolder(true);
  // Settings beside an installed program are not the user's and are not read.
  testsupport::writeSettingsFile(folder, "[Firebird]\nFirebirdDatabase=NOT-THIS.FDB\n");
  // The portable first start has set this variable in the same process, so here the lock folder
  // counts as already chosen.
  const QString lockBefore = qEnvironmentVariable("FIREBIRD_LOCK");

  const QString database = m_userData + kDatabaseName;
  testsupport::MessageRecorder recorder;
  TQuorinBRDataModule module(folder);
  QCOMPARE(module.ZConnectionMain->Database(), database);
  QCOMPARE(module.ZConnectionMain->LibraryLocation(), folder + u"fb464/libfbclient.so"_s);
  QCOMPARE(recorder.texts(), QStringList{createdMessage(database)});
  QVERIFY(QFileInfo(database).isFile());
  QCOMPARE(QDir(folder).entryList({u"*.FDB"_s}), QStringList());
  // A lock folder named by the environment stays.
  QCOMPARE(qEnvironmentVariable("FIREBIRD_LOCK"), lockBefore);

  // The overview names the files the program really uses.
  const auto mainWindow = CreateMainWindow();
  TBVFormMain& window = *mainWindow;
  const QString overview = window.Memo1->toPlainText();
  // The leading spaces belong to the text: they bring the label to the width of LibraryLocation
  // below, 7 + 9 = 16 characters with the colon. The line break at the end makes sure that the
  // path stops there.
  QVERIFY2(overview.contains(u"       Database: "_s + database + u'\n'), qPrintable(overview));
  QVERIFY2(overview.contains(u"LibraryLocation: "_s + folder + u"fb464/libfbclient.so"_s),
           qPrintable(overview));
}

void TestDataFolders::installedReadsSettingsFromTheUsersConfigFolder() {
  const QString folder = newAppFolder(true);
  QVERIFY(QDir().mkpath(m_userConfig));
  testsupport::writeSettingsFile(m_userConfig, "[Firebird]\nFirebirdDatabase=OTHER.FDB\n");
  // The settings file names the database without a folder, and an installed program looks for it
  // in the user's data folder.
  const QString database = m_userData + u"OTHER.FDB"_s;
  QVERIFY(QFile::copy(m_seeded, database));

  testsupport::MessageRecorder recorder;
  TQuorinBRDataModule module(folder);
  // The module has read the file by now. It is removed ahead of the comparisons because a failing
  // one leaves the test at once, and the file would then apply to the later tests that share this
  // config folder.
  QVERIFY(QFile::remove(m_userConfig + u"brisvane.ini"_s));
  QCOMPARE(module.ZConnectionMain->Database(), database);
  QCOMPARE(recorder.texts(), QStringList());
}

void TestDataFolders::mode_data() {
  QTest::addColumn<bool>("marked");
  QTest::addColumn<bool>("installed");
  QTest::newRow("writable folder") << false << false;
  QTest::newRow("folder an install marked") << true << true;
}

// Asks DataFolders directly, without opening a database: one mode decides the data folder, the
// config folder and the database path together.
void TestDataFolders::mode() {
  QFETCH(bool, marked);
  QFETCH(bool, installed);
  const QString folder = newAppFolder(marked);
  const DataFolders folders = DataFolders::resolve(folder);
  QCOMPARE(folders.mode(), installed ? DataFolders::Mode::Installed : DataFolders::Mode::Portable);
  QCOMPARE(folders.applicationFolder(), folder);
  QCOMPARE(folders.dataFolder(), installed ? m_userData : folder);
  QCOMPARE(folders.configFolder(), installed ? m_userConfig : folder);
  QCOMPARE(folders.databasePath(kDatabaseName), (installed ? m_userData : folder) + kDatabaseName);
}

void TestDataFolders::readOnlyFolderIsInstalled() {
  if (geteuid() == 0) QSKIP("root may write any folder; the package test starts the program as another user");
  const QString folder = newAppFolder(false);
  // Without write permission a folder counts as installed although it has no marker.
  QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
  const DataFolders folders = DataFolders::resolve(folder);
  // The mode was determined while the folder was read-only. Write permission returns before the
  // checks, so the temporary directory can be cleaned up even if one of them fails.
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QCOMPARE(folders.mode(), DataFolders::Mode::Installed);
  QCOMPARE(folders.dataFolder(), m_userData);
}

void TestDataFolders::databaseChoice_data() {
  QTest::addColumn<bool>("installed");
  QTest::addColumn<bool>("onCommandLine");  // else brisvane.ini names it
  QTest::newRow("portable, command line") << false << true;
  QTest::newRow("installed, command line") << true << true;
  QTest::newRow("portable, settings file") << false << false;
  QTest::newRow("installed, settings file") << true << false;
}

// Places the database outside both the application folder and the user's folders, and names it by
// command line or by settings file. The choice has to hold in both modes.
void TestDataFolders::databaseChoice() {
  QFETCH(bool, installed);
  QFETCH(bool, onCommandLine);
  const QString folder = newAppFolder(installed);
  // newAppFolder has just raised the counter, so app7 would go with elsewhere7.
  const QString elsewhere = m_dir.filePath(u"elsewhere%1"_s.arg(m_folders));
  QVERIFY(QDir().mkpath(elsewhere));
  const QString database = QDir::toNativeSeparators(elsewhere + u"/Chosen.fdb"_s);
  QVERIFY(QFile::copy(m_seeded, database));

  const QString settingsFolder = installed ? m_userConfig : folder;
  QVERIFY(QDir().mkpath(settingsFolder));
  // In the command line rows the settings file names a different database, so the test also shows
  // that the command line wins.
  testsupport::writeSettingsFile(
      settingsFolder, onCommandLine ? QByteArray("[Firebird]\nFirebirdDatabase=NOT-THIS.FDB\n")
                                    : "[Firebird]\nFirebirdDatabase=" + QFile::encodeName(database) + '\n');
  OverrideGuard guard(onCommandLine ? database : QString());

  testsupport::MessageRecorder recorder;
  {
    TQuorinBRDataModule module(folder);
    QFile::remove(settingsFolder + u"brisvane.ini"_s);
    QCOMPARE(module.ZConnectionMain->Database(), database);
    QCOMPARE(recorder.texts(), QStringList());
    // Opening the query and finding rows proves that the chosen file is really in use and not
    // merely named.
    module.ZConnectionMain->Connect();
    module.ZQuery1->Open();
    QVERIFY(module.ZQuery1->RecordCount() > 0);
  }
  const DataFolders folders = DataFolders::resolve(folder);
  QCOMPARE(folders.lockFolderFor(database), elsewhere + u"/.firebird-lock"_s);
  QCOMPARE(QDir(folder).entryList({u"*.FDB"_s}), QStringList());
}

void TestDataFolders::organisationLeavesTheUsersFoldersInPlace() {
  const OrganisationGuard organisation;
  // The settings go to the program's config folder, as the README says.
  QCOMPARE(QSettings().fileName(), m_userConfig + u"Brisvane.conf"_s);
  // The database and brisvane.ini of an installed program stay where earlier
  // versions, which set no organisation, put them.
  const DataFolders folders = DataFolders::resolve(newAppFolder(true));
  // Qt's own application data path puts the organisation ahead of the application name, which
  // would move these folders one level down.
  QCOMPARE(folders.dataFolder(), m_userData);
  QCOMPARE(folders.configFolder(), m_userConfig);
}

void TestDataFolders::settingsFileMovesFromTheOldPlaceOnce_data() {
  QTest::addColumn<QByteArray>("old");  // empty: none there
  QTest::addColumn<QByteArray>("current");
  QTest::addColumn<bool>("moved");
  QTest::newRow("only the old one") << QByteArray("[sort]\nDBGrid1=SURNAME DESC\n") << QByteArray() << true;
  QTest::newRow("a newer one is there")
      << QByteArray("[sort]\nDBGrid1=SURNAME DESC\n") << QByteArray("[sort]\nDBGrid1=CITY ASC\n") << false;
  QTest::newRow("none") << QByteArray() << QByteArray() << false;
}

void TestDataFolders::settingsFileMovesFromTheOldPlaceOnce() {
  QFETCH(QByteArray, old);
  QFETCH(QByteArray, current);
  QFETCH(bool, moved);
  const OrganisationGuard organisation;
  // QSettings uses this folder name when no organisation is set, so it is where the settings used
  // to be written.
  const QString oldFolder = m_dir.filePath(u"home/config/Unknown Organization"_s);
  const QString oldFile = oldFolder + u"/Brisvane.conf"_s;
  const QString newFile = m_userConfig + u"Brisvane.conf"_s;
  // The rows share both paths, so the guard clears them even when a check leaves the test early.
  const auto clean = qScopeGuard([&] {
    QDir(oldFolder).removeRecursively();
    QFile::remove(newFile);
  });
  // An empty array stands for a file that does not exist, so no empty file is written.
  if (!old.isEmpty()) writeFile(oldFile, old);
  if (!current.isEmpty()) writeFile(newFile, current);

  QCOMPARE(MoveUserSettingsFromOldPlace(), moved);
  if (moved) {
    QCOMPARE(contentOf(newFile), old);
    QVERIFY(!QFileInfo::exists(oldFile));
    QVERIFY(!QFileInfo::exists(oldFolder));
    // Reads the value through QSettings, which shows that the program will find the moved file at
    // its new place.
    QCOMPARE(QSettings().value(u"sort/DBGrid1"_s).toString(), u"SURNAME DESC"_s);
  } else if (!current.isEmpty()) {
    // Never over a newer file; the old one is left as it is.
    QCOMPARE(contentOf(newFile), current);
    QCOMPARE(contentOf(oldFile), old);
  } else {
    QVERIFY(!QFileInfo::exists(newFile));
  }
  // Once: a second start finds nothing more to move.
  QVERIFY(!MoveUserSettingsFromOldPlace());
}

// Uses the program's own Application class in place of a main from Qt Test, since one of the tests
// builds the main window with its widgets.
int main(int argc, char** argv) {
  Application app(argc, argv);
  TestDataFolders test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_datafolders.moc"
