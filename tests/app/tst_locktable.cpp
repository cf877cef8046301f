#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "appfolder.h"
#include "datamodulestart.h"
#include "db/connection.h"
#include "db/locktable.h"
#include "data/quorinbrmaindata.h"
#include "testdatabase.h"

using namespace Qt::StringLiterals;

// Several Firebird engines on one database file at once, as real processes:
// copies of the program told of other lock folders, and Firebird's own tools
// in their default one. Whatever runs, the database stays whole and every row
// written is there, or one writer is refused with a message.
class TestLockTable : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void twoCopiesWithTheirOwnLockFoldersShareOneTable();
  void isqlInFirebirdsDefaultFolderSharesTheTable();
  void anEngineWithATableOfItsOwnIsRefused();
  void lockFolderIsNeverWritableByTheWorld();
  void linksOfDatabasesThatAreGoneAreSwept();

 private:
  // The program, or a Firebird tool, with the environment of a user's shell:
  // Firebird's default lock folder unless `lockFolder` names one.
  std::unique_ptr<QProcess> start(const QString& program, const QStringList& arguments,
                                  const QString& lockFolder = {});
  static QString finish(QProcess& process);
  int count(const QString& sql);
  QString validate();
  QString writeCards(const QString& name, int count);

  QTemporaryDir m_dir;
  QString m_folder;
  QString m_program;
  QString m_database;
  QString m_seed;
  QString m_isql;
  QString m_gfix;
};

void TestLockTable::initTestCase() {
  qunsetenv("ISC_PASSWORD");
  testsupport::loadClientFromBuild();
  m_isql = QStandardPaths::findExecutable(u"isql-fb"_s);
  m_gfix = QStandardPaths::findExecutable(u"gfix"_s);
  QVERIFY2(!m_isql.isEmpty() && !m_gfix.isEmpty(), "isql-fb and gfix (firebird3.0-utils) are needed");
  // The database as a first start of the program makes it.
  m_seed = testsupport::seededDatabase(m_dir.filePath(u"seed"_s));
}

void TestLockTable::init() {
  // A database of its own for each case.
  static int round = 0;
  m_folder = testsupport::makeApplicationFolder(m_dir.filePath(u"app%1"_s.arg(++round)), true, m_seed);
  m_program = m_folder + u"brisvane"_s;
  QVERIFY(QFile::copy(QStringLiteral(BRISVANE_EXECUTABLE), m_program));
  QVERIFY(QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  m_database = testsupport::databaseIn(m_folder);
  // A run of the program takes the schema steps, which no writer below should
  // meet halfway.
  auto first = start(m_program, {u"--export"_s, m_dir.filePath(u"first.vcf"_s)});
  const QString out = finish(*first);
  QVERIFY2(first->exitCode() == 0, qPrintable(out));
}

std::unique_ptr<QProcess> TestLockTable::start(const QString& program, const QStringList& arguments,
                                               const QString& lockFolder) {
  auto p = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(u"DISPLAY"_s);
  env.remove(u"WAYLAND_DISPLAY"_s);
  env.remove(u"QT_QPA_PLATFORM"_s);
  env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
  // The program's own client configuration (SuperClassic) for Firebird's tools too.
  env.insert(u"FIREBIRD"_s, QFileInfo(m_folder + u"fb464"_s).canonicalFilePath());
  env.remove(u"FIREBIRD_LOCK"_s);
  if (!lockFolder.isEmpty()) env.insert(u"FIREBIRD_LOCK"_s, lockFolder);
  p->setProcessEnvironment(env);
  p->setProcessChannelMode(QProcess::MergedChannels);
  p->start(program, arguments);
  return p;
}

QString TestLockTable::finish(QProcess& process) {
  if (!process.waitForFinished(300000)) {
    process.kill();
    process.waitForFinished();
    return u"did not end"_s;
  }
  return QString::fromLocal8Bit(process.readAll());
}

int TestLockTable::count(const QString& sql) {
  db::Connection c;
  testsupport::configure(c, m_database, false);
  c.Connect();
  return c.SelectRows(sql).value(0).value(0).toInt();
}

QString TestLockTable::validate() {
  auto gfix = start(m_gfix, {u"-v"_s, u"-full"_s, u"-user"_s, u"SYSDBA"_s, m_database});
  const QString out = finish(*gfix);
  return gfix->exitCode() == 0 ? out.trimmed() : u"gfix failed: "_s + out;
}

QString TestLockTable::writeCards(const QString& name, int count) {
  const QString path = m_dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  QByteArray text;
  for (int i = 0; i < count; ++i) {
    text += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + name.toUtf8() + QByteArray::number(i) +
            ";Card;;;\r\nFN:Card\r\nTEL;TYPE=WORK:+49 30 " + QByteArray::number(100000 + i) +
            "\r\nEND:VCARD\r\n";
  }
  file.write(text);
  return path;
}

void TestLockTable::twoCopiesWithTheirOwnLockFoldersShareOneTable() {
  const QString elsewhere = m_dir.filePath(u"elsewhere-lock"_s);
  QVERIFY(QDir().mkpath(elsewhere));
  const QString a = writeCards(u"a.vcf"_s, 8000);
  const QString b = writeCards(u"b.vcf"_s, 8000);
  const int before = count(u"SELECT COUNT(*) FROM ADRESS"_s);

  auto first = start(m_program, {u"--import"_s, a});
  auto second = start(m_program, {u"--import"_s, b}, elsewhere);
  const QString firstOut = finish(*first);
  const QString secondOut = finish(*second);

  QVERIFY2(first->exitCode() == 0, qPrintable(firstOut));
  QVERIFY2(second->exitCode() == 0, qPrintable(secondOut));
  QCOMPARE(validate(), QString());
  QCOMPARE(count(u"SELECT COUNT(*) FROM ADRESS"_s), before + 16000);
  QCOMPARE(count(u"SELECT COUNT(*) FROM CONTACT WHERE CONTENT1 STARTING WITH '+49 30 1'"_s), 16000);
}

void TestLockTable::isqlInFirebirdsDefaultFolderSharesTheTable() {
  const QString cards = writeCards(u"c.vcf"_s, 12000);
  QByteArray script = "SET NAMES UTF8;\nCONNECT '" + QFile::encodeName(m_database) + "';\n";
  for (int i = 0; i < 3000; ++i) {
    script += "INSERT INTO ADRESS (SURNAME) VALUES ('isql " + QByteArray::number(i) + "');\n";
    if (i % 100 == 99) script += "COMMIT;\n";
  }
  script += "COMMIT;\nQUIT;\n";
  const QString scriptFile = m_dir.filePath(u"insert.sql"_s);
  QFile file(scriptFile);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(script);
  file.close();
  const int before = count(u"SELECT COUNT(*) FROM ADRESS"_s);

  auto import = start(m_program, {u"--import"_s, cards});
  auto isql = start(m_isql, {u"-q"_s, u"-user"_s, u"SYSDBA"_s, u"-i"_s, scriptFile});
  const QString importOut = finish(*import);
  const QString isqlOut = finish(*isql);

  QVERIFY2(import->exitCode() == 0, qPrintable(importOut));
  QVERIFY2(isql->exitCode() == 0 && isqlOut.trimmed().isEmpty(), qPrintable(isqlOut));
  QCOMPARE(validate(), QString());
  QCOMPARE(count(u"SELECT COUNT(*) FROM ADRESS"_s), before + 12000 + 3000);
}

void TestLockTable::anEngineWithATableOfItsOwnIsRefused() {
  // Firebird's default folder as a tool finds it when no copy of the program
  // has prepared it: the tool makes a lock table of its own there.
  const QString defaultFolder = db::defaultLockFolder();
  for (const QString& name : db::lockFileNames(m_database)) QFile::remove(defaultFolder + u'/' + name);
  auto isql = start(m_isql, {u"-q"_s, u"-user"_s, u"SYSDBA"_s});
  QVERIFY(isql->waitForStarted());
  isql->write("CONNECT '" + QFile::encodeName(m_database) + "';\nSELECT 'attached' FROM RDB$DATABASE;\n");
  const QString table = defaultFolder + u'/' + db::lockFileNames(m_database).value(0);
  QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(table).isFile() && !QFileInfo(table).isSymLink(), 60000);

  auto refused = start(m_program, {u"--export"_s, m_dir.filePath(u"refused.vcf"_s)});
  const QString refusedOut = finish(*refused);
  QCOMPARE(refused->exitCode(), 1);
  QVERIFY2(refusedOut.contains(u"keeps its locks in "_s + defaultFolder), qPrintable(refusedOut));

  isql->write("QUIT;\n");
  isql->closeWriteChannel();
  finish(*isql);
  // Once the tool has ended, its table is out of the way.
  auto later = start(m_program, {u"--export"_s, m_dir.filePath(u"later.vcf"_s)});
  const QString laterOut = finish(*later);
  QVERIFY2(later->exitCode() == 0, qPrintable(laterOut));
  QVERIFY(QFileInfo(table).isSymLink());
  QCOMPARE(validate(), QString());
}

void TestLockTable::lockFolderIsNeverWritableByTheWorld() {
  // Beside a database in a folder like /tmp, anyone could plant lock files.
  const QString shared = m_dir.filePath(u"shared"_s);
  QVERIFY(QDir().mkpath(shared));
  const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                        QFile::ExeOther;
  QVERIFY(QFile::setPermissions(shared, everyone));
  const QString made = shared + u"/.firebird-lock"_s;
  db::makeLockFolder(made);
  QVERIFY(QFileInfo(made).isDir());
  QVERIFY(!(QFileInfo(made).permissions() & QFile::WriteOther));
  QVERIFY(QFileInfo(made).permissions() & QFile::WriteGroup);

  // One an earlier version left open is closed.
  QVERIFY(QFile::setPermissions(made, everyone));
  db::makeLockFolder(made);
  QVERIFY(!(QFileInfo(made).permissions() & QFile::WriteOther));
}

void TestLockTable::linksOfDatabasesThatAreGoneAreSwept() {
  const QString shared = m_dir.filePath(u"swept"_s);
  const QString gone = m_dir.filePath(u"gone/.firebird-lock"_s);
  const QString live = m_dir.filePath(u"live/.firebird-lock"_s);
  QVERIFY(QDir().mkpath(shared) && QDir().mkpath(live));
  auto link = [&](const QString& name, const QString& folder) {
    return QFile::link(folder + u'/' + name, shared + u'/' + name);
  };
  QVERIFY(link(u"fb_lock_0000dead"_s, gone));  // its database is gone
  QVERIFY(link(u"fb_event_0000dead"_s, gone));
  QVERIFY(link(u"fb_lock_00001ive"_s, live));      // waits for its table
  QVERIFY(link(u"unrelated"_s, gone));             // not one of the engine's
  QFile foreign(shared + u"/fb_lock_00000own"_s);  // another engine's own table
  QVERIFY(foreign.open(QIODevice::WriteOnly));
  foreign.close();

  db::shareLockTable(m_database, db::lockFolderOf(m_database), {shared});
  const QStringList left =
      QDir(shared).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  QStringList expected{u"fb_lock_00000own"_s, u"fb_lock_00001ive"_s, u"unrelated"_s};
  expected += db::lockFileNames(m_database);
  expected.sort();
  QCOMPARE(left, expected);
}

QTEST_GUILESS_MAIN(TestLockTable)
#include "tst_locktable.moc"
