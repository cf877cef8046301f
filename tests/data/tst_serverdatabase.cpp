/*
 * Runs the data module against a real Firebird server that the test program starts once and shares
 * among its tests. Each test makes application folders whose settings name a database on that
 * server, then starts modules on them and looks at messages, errors and files. The server outlives
 * the single tests, so each test uses a database name of its own, while the temporary folder and
 * the password in the environment are set up anew each time. Message recorders and login answers
 * must be in place before a module is constructed, since its constructor already tries the
 * database.
 */
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "appfolder.h"
#include "db/connection.h"
#include "errorof.h"
#include "firebirdserver.h"
#include "platform/loginprompt.h"
#include "messagerecorder.h"
#include "data/quorinbrmaindata.h"

using namespace Qt::StringLiterals;
using testsupport::errorOf;

namespace {

// Answers the login dialog as a user would, and counts the questions.
class LoginAnswer : public platform::LoginPrompt {
 public:
  // Installs itself as the program's login prompt and keeps the one it replaced, which the
  // destructor puts back. Objects of this class must therefore end in the reverse order of their
  // creation, as local variables do.
  explicit LoginAnswer(QString password, bool accept = true)
      : m_password(std::move(password)), m_accept(accept), m_previous(platform::setLoginPrompt(this)) {}
  ~LoginAnswer() override { platform::setLoginPrompt(m_previous); }
  // A copy would put the previous prompt back when it ends, while the first object is still meant
  // to answer.
  LoginAnswer(const LoginAnswer&) = delete;
  LoginAnswer& operator=(const LoginAnswer&) = delete;

  // The user name is left as offered and only recorded; just the password is filled in. With
  // m_accept false the return value stands for a cancelled dialog.
  bool askLogin(const QString& database, QString& user, QString& password) override {
    ++asked;
    askedFor = database;
    askedUser = user;
    password = m_password;
    return m_accept;
  }
  int asked = 0;
  QString askedFor;
  QString askedUser;

 private:
  QString m_password;
  bool m_accept;
  platform::LoginPrompt* m_previous;
};

}  // namespace

// The program against a Firebird server of the test's own, on loopback: the
// database named in brisvane.ini as the server knows it.
class TestServerDatabase : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase();

  void missingDatabaseIsReportedNotCreated();
  void createdOnRequestWithBothScripts();
  void twoUsersThroughTheServer();
  void loginIsAskedWhenThePasswordIsMissing();
  void cancelledLoginIsTheServersRefusal();

 private:
  // An application folder whose brisvane.ini names `database` on the server.
  QString folderFor(const QString& database);
  std::unique_ptr<TQuorinBRDataModule> createdModule(const QString& folder);

  // Stays null when initTestCase skips; the reset at the end does no harm then.
  std::unique_ptr<testsupport::FirebirdServer> m_server;
  std::unique_ptr<QTemporaryDir> m_dir;
  // Counts on through the whole run, so a test that starts several modules gives each a folder of
  // its own: app1, app2 and so on.
  int m_folders = 0;
};

void TestServerDatabase::initTestCase() {
  // A skip here skips all tests of the class, so none of them has to check m_server for null.
  if (testsupport::FirebirdServer::binary().isEmpty()) QSKIP("No Firebird server binary in this build");
  testsupport::loadClientFromBuild();
  m_server = std::make_unique<testsupport::FirebirdServer>();
}

void TestServerDatabase::init() {
  // Set before each test because the login tests remove it; without this the tests after them
  // would start with no password.
  qputenv("ISC_PASSWORD", m_server->password().toUtf8());
  m_dir = std::make_unique<QTemporaryDir>();
  QVERIFY(m_dir->isValid());
}

void TestServerDatabase::cleanup() {
  m_dir.reset();
  qunsetenv("ISC_PASSWORD");
}

void TestServerDatabase::cleanupTestCase() { m_server.reset(); }

QString TestServerDatabase::folderFor(const QString& database) {
  const QString folder = testsupport::makeApplicationFolder(m_dir->filePath(u"app%1"_s.arg(++m_folders)));
  testsupport::writeSettingsFile(folder, "[Firebird]\nFirebirdDatabase=" + database.toUtf8() + "\n");
  return folder;
}

// Starts a module on a database that does not exist yet and has it created. The recorder comes
// after the constructor, so it holds only what CreateDatabase says, and the caller needs one of
// its own for the start. Null is returned unless there is exactly one message and it ends in " is
// created!".
std::unique_ptr<TQuorinBRDataModule> TestServerDatabase::createdModule(const QString& folder) {
  auto module = std::make_unique<TQuorinBRDataModule>(folder);
  testsupport::MessageRecorder created;
  module->CreateDatabase(*module->ZConnectionMain);
  if (created.texts().size() != 1 || !created.texts().first().endsWith(u" is created!"_s)) return nullptr;
  return module;
}

void TestServerDatabase::missingDatabaseIsReportedNotCreated() {
  const QString name = m_server->databaseName(u"MISSING.FDB"_s);
  const QString folder = folderFor(name);
  // Must stand before the module: the report on the missing database comes from the constructor.
  testsupport::MessageRecorder messages;
  TQuorinBRDataModule module(folder);
  QCOMPARE(messages.texts().size(), 1);
  QVERIFY2(messages.texts().first().contains(u"does not exist on the server"_s),
           qPrintable(messages.texts().first()));
  QVERIFY(messages.texts().first().contains(u"Create Database on Server"_s));
  // Named as given: no application folder in front.
  QCOMPARE(module.ZConnectionMain->Database(), name);
  QVERIFY(!module.ZConnectionMain->Connected());
  // Neither the server's folder nor the application folder may hold a database, not even a
  // half-built one.
  QVERIFY(QDir(m_server->dataFolder()).entryList(QDir::Files).isEmpty());
  QVERIFY(QDir(folder).entryList({u"*.FDB"_s, u"*.under-construction"_s}, QDir::Files).isEmpty());
}

void TestServerDatabase::createdOnRequestWithBothScripts() {
  const QString name = m_server->databaseName(u"CREATED.FDB"_s);
  std::unique_ptr<TQuorinBRDataModule> module;
  {
    // Takes the report on the missing database, so that the recorder below starts empty and can be
    // compared as a whole.
    testsupport::MessageRecorder messages;
    module = std::make_unique<TQuorinBRDataModule>(folderFor(name));
  }
  testsupport::MessageRecorder created;
  module->CreateDatabase(*module->ZConnectionMain);
  QCOMPARE(created.texts(), QStringList{u"Database: \r\n"_s + name + u" is created!"_s});
  QVERIFY(QFileInfo::exists(QDir(m_server->dataFolder()).filePath(u"CREATED.FDB"_s)));
  db::Connection& c = *module->ZConnectionMain;
  c.Connect();
  // Rows in ADRESS show that the seed data went in along with the tables.
  QCOMPARE(c.SelectRows(u"SELECT COUNT(*) FROM ADRESS"_s).first().value(0).toInt() > 0, true);
  // The triggers ran too: a new address gets its key.
  module->ZQuery1->Open();
  module->ZQuery1->Append();
  module->ZQuery1SURNAME->setValue(u"Server"_s);
  module->ZQuery1->Post();
  QVERIFY(!module->ZQuery1ADRESSID->IsNull());
  c.Disconnect();

  // A second start finds it and leaves it be.
  testsupport::MessageRecorder later;
  // A new folder with the same database name: the database is found by what the settings say, not
  // by where the program lies.
  TQuorinBRDataModule again(folderFor(name));
  QVERIFY(later.texts().isEmpty());
  // Creating it once more is refused by the server and keeps the database.
  const QString error = errorOf([&] { again.CreateDatabase(*again.ZConnectionMain); });
  QVERIFY(!error.isEmpty());
  QVERIFY(QFileInfo::exists(QDir(m_server->dataFolder()).filePath(u"CREATED.FDB"_s)));
}

void TestServerDatabase::twoUsersThroughTheServer() {
  const QString name = m_server->databaseName(u"SHARED.FDB"_s);
  std::unique_ptr<TQuorinBRDataModule> a;
  {
    testsupport::MessageRecorder messages;
    a = std::make_unique<TQuorinBRDataModule>(folderFor(name));
  }
  {
    testsupport::MessageRecorder created;
    a->CreateDatabase(*a->ZConnectionMain);
  }
  // Constructed only after the database exists, so this start has nothing to report. The two
  // modules have separate folders and share nothing but the database on the server.
  TQuorinBRDataModule b(folderFor(name));
  for (TQuorinBRDataModule* d : {a.get(), &b}) {
    d->ZConnectionMain->Connect();
    d->ZQuery1->Open();
    d->ZQuery2->Open();
  }
  const qint64 address = a->ZQuery1ADRESSID->AsLargeInt();
  // Both modules stand on the same address after opening; the steps below rely on this, as they do
  // not move either cursor in ZQuery1.
  QCOMPARE(b.ZQuery1ADRESSID->AsLargeInt(), address);

  // An edit of one is seen by the other after a refresh.
  a->ZQuery1->Edit();
  a->ZQuery1CITY->setValue(u"Hamburg-A"_s);
  a->ZQuery1->Post();
  b.ZQuery1->Refresh();
  QCOMPARE(b.ZQuery1CITY->AsString(), u"Hamburg-A"_s);

  // Conflicting edits: the later one is refused with its input kept.
  a->ZQuery1->Edit();
  // Both begin editing before either posts, so b works from a version of the row that a is about
  // to replace.
  b.ZQuery1->Edit();
  a->ZQuery1CITY->setValue(u"Bremen-A"_s);
  a->ZQuery1->Post();
  b.ZQuery1CITY->setValue(u"Bremen-B"_s);
  const QString error = errorOf([&] { b.ZQuery1->Post(); });
  QVERIFY2(error.contains(u"changed by another user since you read it"_s), qPrintable(error));
  QCOMPARE(b.ZQuery1->State(), db::DataSetState::dsEdit);
  QCOMPARE(b.ZQuery1CITY->AsString(), u"Bremen-B"_s);
  // Cancel gives up "Bremen-B" and leaves the edit state; the refresh then brings in what a wrote.
  b.ZQuery1->Cancel();
  b.ZQuery1->Refresh();
  QCOMPARE(b.ZQuery1CITY->AsString(), u"Bremen-A"_s);

  // A contact the other deleted is reported as deleted.
  a->ZQuery2->First();
  b.ZQuery2->First();
  // An address without contacts has nothing to delete, and the check is passed over.
  if (a->ZQuery2->RecordCount() > 0) {
    a->ZQuery2->Delete();
    b.ZQuery2->Edit();
    b.ZQuery2TITLE->setValue(u"Mobil"_s);
    const QString deleted = errorOf([&] { b.ZQuery2->Post(); });
    QVERIFY2(deleted.contains(u"deleted by another user"_s), qPrintable(deleted));
  }
}

void TestServerDatabase::loginIsAskedWhenThePasswordIsMissing() {
  const QString name = m_server->databaseName(u"LOGIN.FDB"_s);
  {
    testsupport::MessageRecorder messages;
    // Created while the password is still in the environment; the module is gone by the end of the
    // block, before the password is taken away.
    auto creator = createdModule(folderFor(name));
    QVERIFY(creator);
  }
  qunsetenv("ISC_PASSWORD");
  testsupport::MessageRecorder messages;
  // In place before the module is constructed, because the question is expected during the start.
  LoginAnswer answer(m_server->password());
  TQuorinBRDataModule module(folderFor(name));
  QVERIFY(messages.texts().isEmpty());
  QVERIFY(answer.asked >= 1);
  QCOMPARE(answer.askedFor, name);
  QCOMPARE(answer.askedUser, u"SYSDBA"_s);
  // Asked once per run: the answer stays with the connection, not in a file.
  const int asked = answer.asked;
  module.ZConnectionMain->Connect();
  QCOMPARE(answer.asked, asked);
  QVERIFY(module.ZConnectionMain->Connected());
  module.ZConnectionMain->Disconnect();
  for (const QFileInfo& f : QDir(m_dir->path()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
    QVERIFY(!f.fileName().endsWith(u".ini"_s));
}

void TestServerDatabase::cancelledLoginIsTheServersRefusal() {
  const QString name = m_server->databaseName(u"REFUSED.FDB"_s);
  {
    testsupport::MessageRecorder messages;
    auto creator = createdModule(folderFor(name));
    QVERIFY(creator);
  }
  qunsetenv("ISC_PASSWORD");
  testsupport::MessageRecorder messages;
  // Answers the question with a refusal, as a user who closes the dialog.
  LoginAnswer cancel(QString(), false);
  TQuorinBRDataModule module(folderFor(name));
  // The constructor must come through the refusal without an exception; the error is expected from
  // the explicit Connect, in the server's words.
  const QString error = errorOf([&] { module.ZConnectionMain->Connect(); });
  QVERIFY2(error.contains(u"user name and password are not defined"_s), qPrintable(error));
  QVERIFY(cancel.asked >= 1);
}

QTEST_GUILESS_MAIN(TestServerDatabase)
#include "tst_serverdatabase.moc"
