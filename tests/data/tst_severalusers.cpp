/*
 * Plays two users, A and B, who work on the same rows of one database, and checks that no change
 * is lost unnoticed and no delete is left half done. Each test gets a fresh database and two
 * opened data modules, and first puts both on the same address with at least two contacts. Then B
 * changes, adds, deletes or locks something, A posts or deletes, and the test compares A's error,
 * A's view and the rows on the server. The server is read through B's connection, so B's open
 * transactions must be ended before such a read.
 */
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "appfolder.h"
#include "commitfault.h"
#include "datamodulestart.h"
#include "db/connection.h"
#include "errorof.h"
#include "messagerecorder.h"
#include "data/quorinbrmaindata.h"
#include "testdatabase.h"

using db::DataSetState;
using testsupport::errorOf;
using namespace Qt::StringLiterals;

namespace {

// Walks from the first row until the key matches and leaves the query standing there. The key must
// be a field of the same query, as it is read anew after each move. When no row matches, MoveBy
// returns 0 at the end and the query has lost its old position.
bool gotoRow(db::Query& q, db::Field& key, qint64 id) {
  q.First();
  for (;;) {
    if (key.AsLargeInt() == id) return true;
    if (q.MoveBy(1) == 0) return false;
  }
}

}  // namespace

// Two copies of the program on one database: two data modules, each with its
// own connection, as two users would have them.
class TestSeveralUsers : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void conflictingEditsKeepTheLaterInput();
  void editOfARowAnotherUserDeleted();
  void deleteOfARowAnotherUserChanged();
  void cascadeStopsAtAContactAnotherUserAdded();
  void cascadeStopsAtAContactAnotherUserChanged();
  void changesWithoutConflictPassAsBefore();
  void uncommittedChangeOfAnotherUserIsALockConflict();
  void cascadeMeetingALockedRowDeletesNothing_data();
  void cascadeMeetingALockedRowDeletesNothing();
  void cascadeWhoseCommitFailsDeletesNothing();
  void everyQueryShapeFindsTheConflict_data();
  void everyQueryShapeFindsTheConflict();
  void theRecordVersionIsNoField();

 private:
  // The address with contacts both users stand on.
  qint64 standOnAnAddressWithContacts();
  QString surnameOnServer(qint64 address);
  int contactsOnServer(qint64 address);

  // Declared before the modules, so that even without cleanup() the folder would be removed after
  // them.
  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<TQuorinBRDataModule> m_a;
  std::unique_ptr<TQuorinBRDataModule> m_b;
};

void TestSeveralUsers::initTestCase() {
  // A password left in the environment would otherwise be picked up by the Firebird client and
  // make the run depend on the machine.
  qunsetenv("ISC_PASSWORD");
  testsupport::loadClientFromBuild();
}

void TestSeveralUsers::init() {
  m_dir = std::make_unique<QTemporaryDir>();
  QVERIFY(m_dir->isValid());
  const QString folder = testsupport::makeApplicationFolder(m_dir->filePath(u"app"_s));
  {
    testsupport::MessageRecorder created;
    m_a = std::make_unique<TQuorinBRDataModule>(folder);
    m_b = std::make_unique<TQuorinBRDataModule>(folder);
    // The first module creates the database and says so; the second finds it in the same folder
    // and stays silent. One message in all proves both.
    QCOMPARE(created.texts().size(), 1);
  }
  for (TQuorinBRDataModule* d : {m_a.get(), m_b.get()}) testsupport::openDataSets(*d);
}

void TestSeveralUsers::cleanup() {
  // The modules go before the folder, since their connections hold the database in it open.
  m_b.reset();
  m_a.reset();
  m_dir.reset();
}

// Moves A forward until the address has two contacts or more, then takes B to the same key.
// ZQuery2 follows ZQuery1, so its record count belongs to the current address: with 0, 1 and 3
// contacts on the first three, A stops at the third. Returns -1 when no address fits or B cannot
// find it, which is why the callers check for a value above 0. Two contacts are needed so that a
// cascade can fail after its first delete.
qint64 TestSeveralUsers::standOnAnAddressWithContacts() {
  while (m_a->ZQuery2->RecordCount() < 2) {
    if (m_a->ZQuery1->MoveBy(1) != 1) return -1;
  }
  const qint64 address = m_a->ZQuery1ADRESSID->AsLargeInt();
  if (!gotoRow(*m_b->ZQuery1, *m_b->ZQuery1ADRESSID, address)) return -1;
  return address;
}

// Asks the server with a statement of its own, past the rows that A and B have loaded. A missing
// row gives "<gone>", which cannot be mistaken for an empty surname.
QString TestSeveralUsers::surnameOnServer(qint64 address) {
  const QList<QVariantList> rows =
      m_b->ZConnectionMain->SelectRows(u"SELECT SURNAME FROM ADRESS WHERE ADRESSID = ?"_s, {address});
  return rows.isEmpty() ? u"<gone>"_s : rows.first().value(0).toString();
}

// Counts rows of the address whichever user wrote them, unlike RecordCount, which tells what one
// module has loaded.
int TestSeveralUsers::contactsOnServer(qint64 address) {
  return static_cast<int>(
      m_b->ZConnectionMain->SelectRows(u"SELECT 1 FROM CONTACT WHERE ADRESSID = ?"_s, {address}).size());
}

void TestSeveralUsers::conflictingEditsKeepTheLaterInput() {
  const qint64 address = standOnAnAddressWithContacts();
  QVERIFY(address > 0);
  m_a->ZQuery1->Edit();
  // A is already editing when B begins and posts, so A's version is out of date by the time it
  // posts.
  m_b->ZQuery1->Edit();
  m_b->ZQuery1SURNAME->setValue(u"Becker-B"_s);
  m_b->ZQuery1->Post();
  m_a->ZQuery1SURNAME->setValue(u"Becker-A"_s);

  const QString error = errorOf([&] { m_a->ZQuery1->Post(); });
  QVERIFY2(error.contains(u"changed by another user since you read it"_s), qPrintable(error));
  // The message must name the row by its key, so that the user knows which input was refused.
  QVERIFY2(error.contains(u"ADRESSID %1"_s.arg(address)), qPrintable(error));
  QCOMPARE(m_a->ZQuery1->State(), DataSetState::dsEdit);
  QCOMPARE(m_a->ZQuery1SURNAME->AsString(), u"Becker-A"_s);
  QCOMPARE(surnameOnServer(address), u"Becker-B"_s);

  // The edit has to be given up before the refresh, which must then leave A on the same address
  // with B's surname.
  m_a->ZQuery1->Cancel();
  m_a->ZQuery1->Refresh();
  QCOMPARE(m_a->ZQuery1ADRESSID->AsLargeInt(), address);
  QCOMPARE(m_a->ZQuery1SURNAME->AsString(), u"Becker-B"_s);
  // Having seen the other's version, the user's change goes through.
  m_a->ZQuery1->Edit();
  m_a->ZQuery1SURNAME->setValue(u"Becker-A"_s);
  m_a->ZQuery1->Post();
  QCOMPARE(surnameOnServer(address), u"Becker-A"_s);
}

void TestSeveralUsers::editOfARowAnotherUserDeleted() {
  const qint64 address = standOnAnAddressWithContacts();
  QVERIFY(address > 0);
  // Nobody has touched the row yet, so B's delete goes through and takes the contacts with it.
  m_b->ZQuery1->Delete();
  QCOMPARE(surnameOnServer(address), u"<gone>"_s);

  m_a->ZQuery1->Edit();
  m_a->ZQuery1SURNAME->setValue(u"Becker-A"_s);
  const QString error = errorOf([&] { m_a->ZQuery1->Post(); });
  QVERIFY2(error.contains(u"deleted by another user"_s), qPrintable(error));
  QVERIFY2(error.contains(u"ADRESSID %1"_s.arg(address)), qPrintable(error));
  // Even with the row gone, A stays in the edit state and can still read what was typed.
  QCOMPARE(m_a->ZQuery1->State(), DataSetState::dsEdit);
  QCOMPARE(m_a->ZQuery1SURNAME->AsString(), u"Becker-A"_s);
  QCOMPARE(surnameOnServer(address), u"<gone>"_s);
}

void TestSeveralUsers::deleteOfARowAnotherUserChanged() {
  const qint64 address = standOnAnAddressWithContacts();
  QVERIFY(address > 0);
  // Taken before the refused delete, to compare with what the server still holds afterwards.
  const int contacts = m_a->ZQuery2->RecordCount();
  m_b->ZQuery1->Edit();
  m_b->ZQuery1SURNAME->setValue(u"Becker-B"_s);
  m_b->ZQuery1->Post();

  // A never began an edit here: a delete too is checked against the version A read when the rows
  // were loaded.
  const QString error = errorOf([&] { m_a->ZQuery1->Delete(); });
  QVERIFY2(error.contains(u"changed by another user since you read it"_s), qPrintable(error));
  // Neither the address nor any of its contacts went.
  QCOMPARE(surnameOnServer(address), u"Becker-B"_s);
  QCOMPARE(m_b->ZConnectionMain->SelectRows(u"SELECT 1 FROM CONTACT WHERE ADRESSID = ?"_s, {address}).size(),
           contacts);
  QCOMPARE(m_a->ZQuery1ADRESSID->AsLargeInt(), address);

  // A contact another user deleted is told as such.
  m_b->ZQuery2->Delete();
  // Both users still stand on the same contact, so A tries to delete a row that B has just
  // removed.
  const QString contactError = errorOf([&] { m_a->ZQuery2->Delete(); });
  QVERIFY2(contactError.contains(u"deleted by another user"_s), qPrintable(contactError));
  QVERIFY2(contactError.contains(u"CONTACT"_s), qPrintable(contactError));
}

void TestSeveralUsers::cascadeStopsAtAContactAnotherUserAdded() {
  const qint64 address = standOnAnAddressWithContacts();
  QVERIFY(address > 0);
  const int contacts = m_a->ZQuery2->RecordCount();
  // The new contact belongs to the address B stands on, and A's loaded list does not know it.
  m_b->ZQuery2->Append();
  m_b->ZQuery2TITLE->setValue(u"Fax"_s);
  m_b->ZQuery2CONTENT1->setValue(u"0800 123"_s);
  m_b->ZQuery2->Post();

  const QString error = errorOf([&] { m_a->ZQuery1->Delete(); });
  // The refusal protects a contact A has never seen: deleting by what A had loaded would miss it,
  // deleting by address would remove it unseen.
  QVERIFY2(error.contains(u"Another user added a contact"_s), qPrintable(error));
  QCOMPARE(m_b->ZConnectionMain->SelectRows(u"SELECT 1 FROM CONTACT WHERE ADRESSID = ?"_s, {address}).size(),
           contacts + 1);
  QVERIFY(surnameOnServer(address) != u"<gone>"_s);
  // The user now sees the other's contact.
  QCOMPARE(m_a->ZQuery2->RecordCount(), contacts + 1);
}

void TestSeveralUsers::cascadeStopsAtAContactAnotherUserChanged() {
  const qint64 address = standOnAnAddressWithContacts();
  QVERIFY(address > 0);
  const int contacts = m_a->ZQuery2->RecordCount();
  // The last contact is changed, not the first, so that others come before it in the list. The
  // count below shows that none of them was deleted for good.
  m_b->ZQuery2->Last();
  m_b->ZQuery2->Edit();
  m_b->ZQuery2CONTENT1->setValue(u"changed by B"_s);
  m_b->ZQuery2->Post();

  const QString error = errorOf([&] { m_a->ZQuery1->Delete(); });
  QVERIFY2(error.contains(u"changed by another user since you read it"_s), qPrintable(error));
  QVERIFY2(error.contains(u"CONTACT"_s), qPrintable(error));
  QCOMPARE(m_b->ZConnectionMain->SelectRows(u"SELECT 1 FROM CONTACT WHERE ADRESSID = ?"_s, {address}).size(),
           contacts);
}

void TestSeveralUsers::changesWithoutConflictPassAsBefore() {
  const qint64 address = standOnAnAddressWithContacts();
  QVERIFY(address > 0);
  // Both users change different rows; each may change its row again after
  // its own post, and delete it after that.
  m_b->ZQuery1->MoveBy(1);
  const qint64 other = m_b->ZQuery1ADRESSID->AsLargeInt();
  // The second round is the point of the loop: "Second" can only be posted if each module took
  // note of the version its own first post made. Otherwise it would meet its own change as a
  // conflict.
  for (const QString& name : {u"First"_s, u"Second"_s}) {
    m_a->ZQuery1->Edit();
    m_a->ZQuery1SURNAME->setValue(name);
    m_a->ZQuery1->Post();
    m_b->ZQuery1->Edit();
    m_b->ZQuery1SURNAME->setValue(name + u"-B"_s);
    m_b->ZQuery1->Post();
  }
  QCOMPARE(surnameOnServer(address), u"Second"_s);
  QCOMPARE(surnameOnServer(other), u"Second-B"_s);
  // A row posted new can be changed and deleted at once.
  m_a->ZQuery2->Append();
  m_a->ZQuery2TITLE->setValue(u"Phone"_s);
  m_a->ZQuery2->Post();
  m_a->ZQuery2->Edit();
  m_a->ZQuery2CONTENT1->setValue(u"123"_s);
  m_a->ZQuery2->Post();
  // The cascade takes the older contacts and the one just added, all of them in the version this
  // user last wrote.
  m_a->ZQuery1->Delete();
  QCOMPARE(surnameOnServer(address), u"<gone>"_s);
  QCOMPARE(m_b->ZConnectionMain->SelectRows(u"SELECT 1 FROM CONTACT WHERE ADRESSID = ?"_s, {address}).size(),
           0);
}

void TestSeveralUsers::uncommittedChangeOfAnotherUserIsALockConflict() {
  const qint64 address = standOnAnAddressWithContacts();
  QVERIFY(address > 0);
  db::Connection& other = *m_b->ZConnectionMain;
  // Without auto-commit the update stays in an open transaction, and its lock on the row remains
  // until the rollback below.
  other.setAutoCommit(false);
  other.ExecuteDirect(u"UPDATE ADRESS SET CITY = 'Uncommitted' WHERE ADRESSID = ?"_s, {address});

  m_a->ZQuery1->Edit();
  m_a->ZQuery1SURNAME->setValue(u"Becker-A"_s);
  const QString error = errorOf([&] { m_a->ZQuery1->Post(); });
  QVERIFY2(error.contains(u"another user"_s), qPrintable(error));
  // Unlike a committed change, a lock may go away by itself, so the message advises another try
  // instead of a refresh.
  QVERIFY2(error.contains(u"Try again later"_s), qPrintable(error));
  QVERIFY2(error.contains(u"ADRESSID %1"_s.arg(address)), qPrintable(error));
  QCOMPARE(m_a->ZQuery1->State(), DataSetState::dsEdit);
  QCOMPARE(m_a->ZQuery1SURNAME->AsString(), u"Becker-A"_s);
  // Only the address row is locked. Its contacts are not, so A can leave the edit and delete one
  // of them meanwhile.
  const QString deleteError = errorOf([&] {
    m_a->ZQuery1->Cancel();
    m_a->ZQuery2->Delete();
  });
  QVERIFY2(deleteError.isEmpty(), qPrintable(deleteError));

  // Once the other's change is undone, trying again succeeds.
  other.Rollback();
  other.setAutoCommit(true);
  m_a->ZQuery1->Edit();
  m_a->ZQuery1SURNAME->setValue(u"Becker-A"_s);
  m_a->ZQuery1->Post();
  QCOMPARE(surnameOnServer(address), u"Becker-A"_s);
}

void TestSeveralUsers::cascadeMeetingALockedRowDeletesNothing_data() {
  QTest::addColumn<QString>("lockedRow");
  // Each statement takes the address as its only parameter and must hit exactly one row, which the
  // test checks before it goes on.
  QTest::newRow("the address") << u"UPDATE ADRESS SET CITY = 'Uncommitted' WHERE ADRESSID = ?"_s;
  // The contacts go first, one after the other: the last one meets the lock
  // after the others are deleted.
  QTest::newRow("its last contact") << u"UPDATE CONTACT SET CONTENT2 = 'Uncommitted' WHERE CONTACTID = "
                                       "(SELECT MAX(CONTACTID) FROM CONTACT WHERE ADRESSID = ?)"_s;
}

void TestSeveralUsers::cascadeMeetingALockedRowDeletesNothing() {
  QFETCH(QString, lockedRow);
  const qint64 address = standOnAnAddressWithContacts();
  QVERIFY(address > 0);
  const int contacts = m_a->ZQuery2->RecordCount();
  // With a single contact the locked one would also be the first, and no earlier delete would have
  // to be undone.
  QVERIFY(contacts >= 2);
  // The other user's change is not committed yet.
  db::Connection& other = *m_b->ZConnectionMain;
  other.setAutoCommit(false);
  QCOMPARE(other.ExecuteDirect(lockedRow, {address}), 1);

  const QString error = errorOf([&] { m_a->ZQuery1->Delete(); });
  QVERIFY2(error.contains(u"being changed by another user right now"_s), qPrintable(error));
  // Must come before the server is read: the reads below use this same connection and would
  // otherwise see its own uncommitted change.
  other.Rollback();
  other.setAutoCommit(true);
  // All or nothing: the address and every contact are still there, and the
  // user still sees them.
  QVERIFY(surnameOnServer(address) != u"<gone>"_s);
  QCOMPARE(contactsOnServer(address), contacts);
  QCOMPARE(m_a->ZQuery1ADRESSID->AsLargeInt(), address);
  QCOMPARE(m_a->ZQuery2->RecordCount(), contacts);
  // After the failed cascade the contacts must still be readable, not just counted.
  m_a->ZQuery2->First();
  QCOMPARE(m_a->ZQuery2ADRESSID->AsLargeInt(), address);

  // Once the other's change is undone, the delete takes both, and the grids
  // show neither.
  const int addresses = m_a->ZQuery1->RecordCount();
  m_a->ZQuery1->Delete();
  QCOMPARE(surnameOnServer(address), u"<gone>"_s);
  QCOMPARE(contactsOnServer(address), 0);
  QCOMPARE(m_a->ZQuery1->RecordCount(), addresses - 1);
  QVERIFY(m_a->ZQuery1ADRESSID->AsLargeInt() != address);
  // After the delete A stands on another address, and each contact shown must belong to that one.
  // An address without contacts passes as well.
  for (m_a->ZQuery2->First(); !m_a->ZQuery2->Eof(); m_a->ZQuery2->Next())
    QCOMPARE(m_a->ZQuery2ADRESSID->AsLargeInt(), m_a->ZQuery1ADRESSID->AsLargeInt());
}

// Here no row stands in the way; the failure comes from the commit fault set on A's connection
// with the help of B's. Contacts and address must all be there afterwards, on the server and in
// A's view.
void TestSeveralUsers::cascadeWhoseCommitFailsDeletesNothing() {
  const qint64 address = standOnAnAddressWithContacts();
  QVERIFY(address > 0);
  const int contacts = m_a->ZQuery2->RecordCount();
  testsupport::commitfault::install(*m_a->ZConnectionMain);
  testsupport::commitfault::arm(*m_a->ZConnectionMain, *m_b->ZConnectionMain);

  const QString error = errorOf([&] { m_a->ZQuery1->Delete(); });
  // Taken away before the server is read through B's connection and before the checks, a failing
  // one of which would end the test at once.
  testsupport::commitfault::disarm(*m_b->ZConnectionMain);
  QVERIFY2(error.contains(testsupport::commitfault::message()), qPrintable(error));
  QVERIFY(surnameOnServer(address) != u"<gone>"_s);
  QCOMPARE(contactsOnServer(address), contacts);
  QCOMPARE(m_a->ZQuery1ADRESSID->AsLargeInt(), address);
  QCOMPARE(m_a->ZQuery2->RecordCount(), contacts);
}

// Different ways to write a query on the same table: alias, quoted names, lower case, comments
// inside and at the end. Each must deliver ADRESSID and SURNAME, the two fields the test uses.
// With DISTINCT the rows come without a record version, and still the same refusal is expected.
void TestSeveralUsers::everyQueryShapeFindsTheConflict_data() {
  QTest::addColumn<QString>("sql");
  QTest::newRow("star") << u"SELECT * FROM ADRESS"_s;
  QTest::newRow("alias") << u"select a.* from ADRESS a where a.ADRESSID > 0"_s;
  QTest::newRow("columns, order") << u"SELECT ADRESSID, SURNAME /* , x */ FROM adress ORDER BY SURNAME"_s;
  QTest::newRow("quoted name, AS") << u"SELECT \"R\".* FROM \"ADRESS\" AS \"R\" -- all\n"_s;
  QTest::newRow("no version: distinct rows") << u"SELECT DISTINCT ADRESSID, SURNAME FROM ADRESS"_s;
}

void TestSeveralUsers::everyQueryShapeFindsTheConflict() {
  QFETCH(QString, sql);
  db::Query a, b;
  // The queries are the test's own but run on the two modules' connections, so they count as two
  // users just like the modules.
  for (auto [query, module] : {std::pair{&a, m_a.get()}, std::pair{&b, m_b.get()}}) {
    query->setConnection(module->ZConnectionMain);
    query->setSQL(sql);
    query->Open();
  }
  const qint64 address = a.FieldByName(u"ADRESSID"_s)->AsLargeInt();
  // Found by key, because a stands on whichever row its query delivers first.
  QVERIFY(gotoRow(b, *b.FieldByName(u"ADRESSID"_s), address));
  b.Edit();
  b.FieldByName(u"SURNAME"_s)->setValue(u"Becker-B"_s);
  b.Post();
  // The same user may change the row again: it knows what it wrote.
  b.Edit();
  // After this post the row is two versions ahead of the one a has read.
  b.FieldByName(u"SURNAME"_s)->setValue(u"Becker-B2"_s);
  b.Post();

  a.Edit();
  a.FieldByName(u"SURNAME"_s)->setValue(u"Becker-A"_s);
  const QString error = errorOf([&] { a.Post(); });
  QVERIFY2(error.contains(u"changed by another user since you read it"_s), qPrintable(error));
  QCOMPARE(surnameOnServer(address), u"Becker-B2"_s);
  // The refused post left a in the edit state. Giving up the edit does not bring a newer version,
  // so the delete must be refused too.
  a.Cancel();
  const QString deleteError = errorOf([&] { a.Delete(); });
  QVERIFY2(deleteError.contains(u"changed by another user since you read it"_s), qPrintable(deleteError));
  QCOMPARE(surnameOnServer(address), u"Becker-B2"_s);
}

// Conflicts are found with a record version that queries read along with the columns. It must not
// show up among the fields, where grids and code that goes through them would meet it: ADRESS
// keeps 13 fields, in a plain query as in the module, and CONTACT 5.
void TestSeveralUsers::theRecordVersionIsNoField() {
  db::Query q;
  q.setConnection(m_a->ZConnectionMain);
  q.setSQL(u"SELECT * FROM ADRESS"_s);
  q.Open();
  QCOMPARE(q.FieldCount(), 13);
  QCOMPARE(m_a->ZQuery1->FieldCount(), 13);
  QCOMPARE(m_a->ZQuery2->FieldCount(), 5);
  for (const auto& f : q.Fields()) QVERIFY(!f->FieldName().contains(u"VERSION"_s));
}

QTEST_GUILESS_MAIN(TestSeveralUsers)
#include "tst_severalusers.moc"
