/*
 * Drives the address and contact datasets of the data module against a real, newly seeded database
 * and checks what each user action leaves in the dataset and on the server. init opens the module
 * on a fresh folder and then connects m_other, through which the tests act as a second user and
 * read what was committed. ZQuery1 holds the addresses and ZQuery2 the contacts of the current
 * one, linked through DataSource1, so moving the first makes the second read again. Many expected
 * numbers rest on the seed: 43 addresses, 85 contacts, and 144 and 1085 as the next keys drawn.
 */
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "appfolder.h"
#include "datamodulestart.h"
#include "db/connection.h"
#include "errorof.h"
#include "data/quorinbrmaindata.h"
#include "rereadfault.h"
#include "testdatabase.h"

using db::DataSetState;
using testsupport::errorOf;
using namespace Qt::StringLiterals;

// Lets QTest carry a DataSetState in a data column, as refusedPostKeepsTheInput does for the state
// it expects after the failure. The macro must stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(db::DataSetState)

namespace {

// Answers the first column of the first row. Without a row the result is an invalid QVariant,
// which toInt() and toLongLong() turn into 0, so callers cannot tell a missing row from a stored
// 0. The plain COUNT(*) queries are not touched by this, since they return one row even when they
// count nothing.
QVariant scalar(db::Connection& c, const QString& sql, const QVariantList& params = {}) {
  const QList<QVariantList> rows = c.SelectRows(sql, params);
  return rows.isEmpty() ? QVariant() : rows.first().value(0);
}

}  // namespace

// Each test works on a database the data module has just created and seeded,
// with both datasets opened the way the main window opens them, and a second
// connection that sees what was committed.
class TestDataSets : public QObject {
  Q_OBJECT

 private slots:
  // QtTest finds these slots by name: initTestCase runs once, init and cleanup run around each
  // test and again for each of its data rows. A slot ending in _data supplies the rows for the
  // slot of the same name without the suffix, so the two must be renamed together.
  void initTestCase();
  void init();
  void cleanup();

  void storedDesign();
  void newAddressGetsItsKeyAndKeepsTheCursor();
  void newContactBelongsToTheCurrentAddress();
  void editKeepsTheCursorAndTheContactKind();
  void deletingAnAddressDeletesItsContactsFirst_data();
  void deletingAnAddressDeletesItsContactsFirst();
  void deletingAnUnpostedRowTouchesNothing();
  void deletingAnAddressWhileAContactIsBeingEntered();
  void contactsFollowTheAddressOneQueryEach();
  void contactsAreReadWhenTheirAddressBecomesCurrent();
  void aNewAddressShowsNoContacts();
  void contactsAreReadThroughTheLinkIndex();
  void deletingAnAddressStopsAtAContactAnotherUserJustAdded();
  void postReadsOnlyThePostedRow_data();
  void postReadsOnlyThePostedRow();
  void refusedPostKeepsTheInput_data();
  void refusedPostKeepsTheInput();
  void refreshOfARemovedRowFailsAndResumesTheControls();
  void deletingAnAddressPostsTheContactBeingTypedAndTakesItToo();
  void failedContactPostKeepsTheAddressWhereItWas_data();
  void failedContactPostKeepsTheAddressWhereItWas();
  void failedRefreshAfterAPostKeepsThePostAndUpdatesTheControls();

 private:
  bool gotoAddress(qint64 id);
  // Asks through m_other, so a matching count shows that the module's change was committed and is
  // not just held in its dataset.
  int serverCount(const QString& sql, const QVariantList& params = {}) {
    return scalar(*m_other, sql, params).toInt();
  }

  // Declared in the order they build on each other: the module works in a folder inside m_dir, and
  // m_other takes its database from the module. Members are destroyed in reverse order, which
  // gives the same sequence as cleanup.
  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<TQuorinBRDataModule> m_module;
  std::unique_ptr<db::Connection> m_other;
};

// ISC_PASSWORD is the variable from which the Firebird client takes a password when none is given.
// It is removed before the first connection so that the developer's environment cannot change how
// a test logs in.
void TestDataSets::initTestCase() {
  qunsetenv("ISC_PASSWORD");
  testsupport::loadClientFromBuild();
}

// Builds the whole fixture anew, so no test sees rows another one wrote. A failing check returns
// from here at once, and QtTest then does not run the test function.
void TestDataSets::init() {
  m_dir = std::make_unique<QTemporaryDir>();
  QVERIFY(m_dir->isValid());
  QStringList created;
  m_module =
      testsupport::openedDataModule(testsupport::makeApplicationFolder(m_dir->filePath(u"app"_s)), &created);
  // The helper reports what it created through this list. One entry is expected each time because
  // the folder is new; the fixed counts and keys in the tests rely on a database that was just
  // seeded.
  QCOMPARE(created.size(), 1);
  m_other = std::make_unique<db::Connection>();
  // Takes the database from the module's own connection, so both see the same data. This has to
  // follow the opening of the module, which creates that database.
  testsupport::configure(*m_other, m_module->ZConnectionMain->Database(), false);
  m_other->Connect();
}

// Takes the fixture down in the reverse order of init. QTemporaryDir deletes its files when it is
// destroyed, so both users of the database go first; files still open could otherwise stay behind
// on some platforms.
void TestDataSets::cleanup() {
  m_other.reset();
  m_module.reset();
  m_dir.reset();
}

// Walks from the first row until the address is current. MoveBy answers how many rows it really
// moved, so 0 means the last row was passed without a match, and the cursor then stays on that
// last row. Each step also makes the contacts follow, just as a user's scrolling would.
bool TestDataSets::gotoAddress(qint64 id) {
  db::Query& q = *m_module->ZQuery1;
  q.First();
  for (;;) {
    if (m_module->ZQuery1ADRESSID->AsLargeInt() == id) return true;
    if (q.MoveBy(1) == 0) return false;
  }
}

// Turns each field into one line of text, so a single comparison covers names, order, kinds, sizes
// and flags, and a mismatch is readable. "ZQuery2TITLE TITLE string 60 w10 refresh" is a field on
// column TITLE of size 60, shown 10 wide and flagged pfRefreshOnUpdate. Sizes allow four bytes per
// character: that TITLE takes 15 characters and so has size 60.
void TestDataSets::storedDesign() {
  const TQuorinBRDataModule& d = *m_module;
  auto describe = [](const db::Query& q) {
    QStringList fields;
    for (const auto& f : q.Fields()) {
      // Only strings print a size. The optional words bring their own leading blank, so a field
      // without them leaves no gap in its line.
      fields << u"%1 %2 %3%4 w%5%6"_s.arg(f->Name(), f->FieldName())
                    .arg(f->Kind() == db::FieldKind::LargeInt ? u"int"_s : u"string %1"_s.arg(f->Size()))
                    .arg(f->Required() ? u" required"_s : QString())
                    .arg(f->DisplayWidth())
                    .arg(f->ProviderFlags().testFlag(db::pfRefreshOnUpdate) ? u" refresh"_s : QString());
    }
    return fields;
  };
  QCOMPARE(describe(*d.ZQuery1), (QStringList{
                                     u"ZQuery1ADRESSID ADRESSID int required w15"_s,
                                     u"ZQuery1LOOKUP LOOKUP string 56 w56"_s,
                                     u"ZQuery1SALUTATION SALUTATION string 96 w96"_s,
                                     u"ZQuery1TITLE TITLE string 56 w56"_s,
                                     u"ZQuery1FORENAME FORENAME string 80 w80"_s,
                                     u"ZQuery1MIDDLENAME MIDDLENAME string 80 w80"_s,
                                     u"ZQuery1SURNAME SURNAME string 200 w200"_s,
                                     u"ZQuery1COMPANY COMPANY string 200 w200"_s,
                                     u"ZQuery1ADRESSLINE1 ADRESSLINE1 string 200 w200"_s,
                                     u"ZQuery1ADRESSLINE2 ADRESSLINE2 string 200 w200"_s,
                                     u"ZQuery1POSTCODE POSTCODE string 40 w40"_s,
                                     u"ZQuery1CITY CITY string 160 w160"_s,
                                     u"ZQuery1COUNTRY COUNTRY string 160 w160"_s,
                                 }));
  QCOMPARE(describe(*d.ZQuery2), (QStringList{
                                     u"ZQuery2TITLE TITLE string 60 w10 refresh"_s,
                                     u"ZQuery2CONTACTID CONTACTID int required w15"_s,
                                     u"ZQuery2ADRESSID ADRESSID int w15"_s,
                                     u"ZQuery2CONTENT1 CONTENT1 string 140 w10"_s,
                                     u"ZQuery2CONTENT2 CONTENT2 string 140 w10"_s,
                                 }));
  QCOMPARE(d.DataSource1->DataSet(), d.ZQuery1);
  QCOMPARE(d.DataSource2->DataSet(), d.ZQuery2);
  // MasterFields names the column on the address side and LinkedFields the one on the contact
  // side; here both are ADRESSID. Every test in which contacts follow an address depends on these
  // three settings.
  QCOMPARE(d.ZQuery2->MasterSource(), d.DataSource1);
  QCOMPARE(d.ZQuery2->MasterFields(), u"ADRESSID"_s);
  QCOMPARE(d.ZQuery2->LinkedFields(), u"ADRESSID"_s);
  // The main window finds the data sources by name.
  QCOMPARE(d.findChild<db::DataSource*>(u"DataSource1"_s), d.DataSource1);
  QCOMPARE(d.findChild<db::DataSource*>(u"DataSource2"_s), d.DataSource2);
}

// Posts a new address from the middle of the set while an unseen row waits in the table. If Post
// read the whole table again, that row would appear and RecordCount would be 45 too early.
void TestDataSets::newAddressGetsItsKeyAndKeepsTheCursor() {
  TQuorinBRDataModule& d = *m_module;
  // Last reads the table to its end first, so the row added next cannot arrive through an ordinary
  // later fetch.
  d.ZQuery1->Last();
  // Only a re-read can show a row another connection adds now.
  m_other->ExecuteDirect(u"INSERT INTO ADRESS (ADRESSID, FORENAME, SURNAME) VALUES (900, 'Other', 'Row')"_s);
  d.ZQuery1->MoveBy(-20);
  d.ZQuery1->Insert();
  // The key stays null until Post, because the database draws it. The dataset can show 144
  // afterwards only by reading its own row back.
  QVERIFY(d.ZQuery1ADRESSID->IsNull());
  d.ZQuery1FORENAME->setValue(u"Jörg"_s);
  d.ZQuery1SURNAME->setValue(u"Neumann"_s);
  d.ZQuery1->Post();

  QCOMPARE(d.ZQuery1->State(), DataSetState::dsBrowse);
  QCOMPARE(d.ZQuery1ADRESSID->AsLargeInt(), 144);
  QCOMPARE(d.ZQuery1SURNAME->AsString(), u"Neumann"_s);
  QVERIFY(!d.ZQuery1->ControlsDisabled());
  // The post read its own row again, not the table: the other row shows at
  // the next Refresh, which keeps the cursor on the new row.
  QCOMPARE(d.ZQuery1->RecordCount(), 44);
  d.ZQuery1->Refresh();
  // The 43 seeded rows, the posted address and row 900.
  QCOMPARE(d.ZQuery1->RecordCount(), 45);
  QCOMPARE(d.ZQuery1ADRESSID->AsLargeInt(), 144);
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM ADRESS WHERE ADRESSID = 144 AND FORENAME = 'Jörg'"_s), 1);

  // A contact entered now belongs to the new address.
  QCOMPARE(d.ZQuery2->RecordCount(), 0);
  d.ZQuery2->Insert();
  QCOMPARE(d.ZQuery2ADRESSID->AsLargeInt(), 144);
  d.ZQuery2TITLE->setValue(u"Email"_s);
  d.ZQuery2->Post();
  QCOMPARE(d.ZQuery2CONTACTID->AsLargeInt(), 1085);
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM CONTACT WHERE CONTACTID = 1085 AND ADRESSID = 144"_s), 1);
}

// A contact takes its address key from the current master row at Insert, before anything is typed,
// and the address must still be current after Post.
void TestDataSets::newContactBelongsToTheCurrentAddress() {
  TQuorinBRDataModule& d = *m_module;
  d.ZQuery1->MoveBy(3);
  const qint64 address = d.ZQuery1ADRESSID->AsLargeInt();
  const int before = d.ZQuery2->RecordCount();
  d.ZQuery2->Insert();
  QCOMPARE(d.ZQuery2ADRESSID->AsLargeInt(), address);
  d.ZQuery2TITLE->setValue(u"Email"_s);
  d.ZQuery2CONTENT1->setValue(u"neu@beispiel.de"_s);
  d.ZQuery2->Post();

  QCOMPARE(d.ZQuery2->State(), DataSetState::dsBrowse);
  QCOMPARE(d.ZQuery2CONTACTID->AsLargeInt(), 1085);
  QCOMPARE(d.ZQuery2CONTENT1->AsString(), u"neu@beispiel.de"_s);
  QCOMPARE(d.ZQuery2->RecordCount(), before + 1);
  QCOMPARE(d.ZQuery1ADRESSID->AsLargeInt(), address);
  // RecordCount alone could be right with the wrong row in the list, so the new key is looked for
  // row by row. FieldValueAt reads by row number and needs no cursor movement.
  QList<qint64> listed;
  for (int row = 0; row < d.ZQuery2->RowCount(); ++row) {
    listed << d.ZQuery2->FieldValueAt(row, d.ZQuery2CONTACTID->Index()).toLongLong();
  }
  QVERIFY(listed.contains(1085));
  // CONTACTPOSSIBILITYID has no field in ZQuery2, so an insert has no value to give it and the
  // stored column must be null.
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM CONTACT WHERE CONTACTID = 1085 AND ADRESSID = ? "
                       "AND CONTACTPOSSIBILITYID IS NULL"_s,
                       {address}),
           1);
}

void TestDataSets::editKeepsTheCursorAndTheContactKind() {
  TQuorinBRDataModule& d = *m_module;
  // From the fifth address the loop goes on to the first one with at least two contacts. The
  // QCOMPARE inside both moves and checks: when the addresses run out, MoveBy answers 0 and the
  // test ends instead of looping forever.
  d.ZQuery1->MoveBy(4);
  while (d.ZQuery2->RecordCount() < 2) QCOMPARE(d.ZQuery1->MoveBy(1), 1);
  const int addressRow = d.ZQuery1->RecNo();
  const qint64 address = d.ZQuery1ADRESSID->AsLargeInt();
  // The second contact is used on purpose: after a Post that threw the cursor back to the start,
  // RecNo would be 1 and not 2.
  d.ZQuery2->Next();
  const qint64 contact = d.ZQuery2CONTACTID->AsLargeInt();
  // The kind has no field; once the dataset has read the row as it is now,
  // an edit must keep it. (Unread, the other's change would be a conflict.)
  m_other->ExecuteDirect(u"UPDATE CONTACT SET CONTACTPOSSIBILITYID = 2 WHERE CONTACTID = ?"_s, {contact});
  d.ZQuery2->Refresh();
  QCOMPARE(d.ZQuery2CONTACTID->AsLargeInt(), contact);

  d.ZQuery2->Edit();
  d.ZQuery2CONTENT1->setValue(u"geändert@beispiel.de"_s);
  d.ZQuery2->Post();
  QCOMPARE(d.ZQuery2->RecNo(), 2);
  QCOMPARE(d.ZQuery2CONTACTID->AsLargeInt(), contact);
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM CONTACT WHERE CONTACTID = ? AND CONTACTPOSSIBILITYID = 2 "
                       "AND CONTENT1 = 'geändert@beispiel.de'"_s,
                       {contact}),
           1);

  // The same check for the master: its row number is at least 5 here, so a cursor reset to the
  // first row would show.
  d.ZQuery1->Edit();
  d.ZQuery1SURNAME->setValue(u"Weiß"_s);
  d.ZQuery1->Post();
  QCOMPARE(d.ZQuery1->RecNo(), addressRow);
  QCOMPARE(d.ZQuery1ADRESSID->AsLargeInt(), address);
  QCOMPARE(d.ZQuery1SURNAME->AsString(), u"Weiß"_s);
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM ADRESS WHERE ADRESSID = ? AND SURNAME = 'Weiß'"_s, {address}),
           1);
}

// The seed must hold an address with exactly one, two, three and four contacts; the case without
// contacts is made by the test itself.
void TestDataSets::deletingAnAddressDeletesItsContactsFirst_data() {
  QTest::addColumn<int>("contacts");
  for (int k = 0; k <= 4; ++k) QTest::addRow("%d contacts", k) << k;
}

// Deletes one address and records the order of the deletions through the AfterDelete hooks of both
// datasets. The counters taken just before Delete then show that no statement was sent beyond
// those needed.
void TestDataSets::deletingAnAddressDeletesItsContactsFirst() {
  QFETCH(int, contacts);
  TQuorinBRDataModule& d = *m_module;
  qint64 address = 900;
  if (contacts == 0) {
    m_other->ExecuteDirect(u"INSERT INTO ADRESS (ADRESSID, FORENAME) VALUES (900, 'Alone')"_s);
    d.ZQuery1->Refresh();
  } else {
    // Picks the lowest address key with exactly that many contacts. If the seed had none, scalar
    // would give 0, and gotoAddress would fail the test with no such address found.
    address =
        scalar(*m_other,
               u"SELECT FIRST 1 ADRESSID FROM CONTACT GROUP BY ADRESSID HAVING COUNT(*) = ? ORDER BY 1"_s,
               {contacts})
            .toLongLong();
  }
  QVERIFY(gotoAddress(address));
  QCOMPARE(d.ZQuery2->RecordCount(), contacts);

  QStringList deleted;
  // The hooks refer to the local list, so they may be called only while this test runs. cleanup
  // destroys the module, and the hooks with it, before the next data row starts.
  d.ZQuery1->AfterDelete = [&](db::Query&) { deleted << u"address"_s; };
  d.ZQuery2->AfterDelete = [&](db::Query&) { deleted << u"contact"_s; };
  const qint64 addressStatements = d.ZQuery1->StatementsSent();
  const qint64 contactStatements = d.ZQuery2->StatementsSent();
  const int addresses = d.ZQuery1->RecordCount();
  d.ZQuery1->Delete();

  // For two contacts the list is contact, contact, address. Contacts refer to their address by a
  // foreign key, so the address has to go last.
  QStringList expected(contacts, u"contact"_s);
  expected << u"address"_s;
  QCOMPARE(deleted, expected);
  QCOMPARE(d.ZQuery2->StatementsSent() - contactStatements, contacts);
  QCOMPARE(d.ZQuery1->StatementsSent() - addressStatements, 1);
  QCOMPARE(d.ZQuery1->RecordCount(), addresses - 1);
  QVERIFY(!d.ZQuery1->ControlsDisabled());
  QVERIFY(!d.ZQuery2->ControlsDisabled());
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM ADRESS WHERE ADRESSID = ?"_s, {address}), 0);
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM CONTACT WHERE ADRESSID = ?"_s, {address}), 0);
  // Counting the whole table shows that no other address lost a contact: with three deleted, 82 of
  // 85 remain.
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM CONTACT"_s), 85 - contacts);
}

// Delete on a row that was never posted must only discard the input. The address used has stored
// contacts, since with none a wrong deletion of them could go unnoticed.
void TestDataSets::deletingAnUnpostedRowTouchesNothing() {
  TQuorinBRDataModule& d = *m_module;
  d.ZQuery1->MoveBy(2);
  const int contacts = d.ZQuery2->RecordCount();
  QVERIFY(contacts > 0);

  d.ZQuery1->Insert();
  d.ZQuery1FORENAME->setValue(u"Entwurf"_s);
  d.ZQuery1->Delete();
  QCOMPARE(d.ZQuery1->State(), DataSetState::dsBrowse);
  QCOMPARE(d.ZQuery1->RecordCount(), 43);

  d.ZQuery2->Insert();
  d.ZQuery2CONTENT1->setValue(u"entwurf@beispiel.de"_s);
  d.ZQuery2->Delete();
  QCOMPARE(d.ZQuery2->State(), DataSetState::dsBrowse);
  QCOMPARE(d.ZQuery2->RecordCount(), contacts);

  // StatementsSent counts writes, not reads: both datasets have been opened and read by now, yet
  // the counters must still be 0.
  QCOMPARE(d.ZQuery1->StatementsSent(), 0);
  QCOMPARE(d.ZQuery2->StatementsSent(), 0);
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM ADRESS"_s), 43);
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM CONTACT"_s), 85);
}

// An insert that was started but left empty must not stand in the way of deleting the address.
// Typed input is treated differently; deletingAnAddressPostsTheContactBeingTypedAndTakesItToo
// covers that.
void TestDataSets::deletingAnAddressWhileAContactIsBeingEntered() {
  TQuorinBRDataModule& d = *m_module;
  while (d.ZQuery2->RecordCount() < 2) QCOMPARE(d.ZQuery1->MoveBy(1), 1);
  const qint64 address = d.ZQuery1ADRESSID->AsLargeInt();
  d.ZQuery2->Next();
  d.ZQuery2->Insert();  // nothing typed yet
  // errorOf gives the message of what the call threw; an empty text means it went through.
  const QString error = errorOf([&] { d.ZQuery1->Delete(); });
  QVERIFY2(error.isEmpty(), qPrintable(error));
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM ADRESS WHERE ADRESSID = ?"_s, {address}), 0);
}

// RowsFetched grows over the life of the dataset, so comparing it with a running total proves that
// each address reads its own contacts once. With two contacts on one address and three on the
// next, the counter has to go from 2 to 5.
void TestDataSets::contactsFollowTheAddressOneQueryEach() {
  TQuorinBRDataModule& d = *m_module;
  QMap<qint64, int> perAddress;
  for (const QVariantList& r : m_other->SelectRows(u"SELECT ADRESSID, COUNT(*) FROM CONTACT GROUP BY 1"_s)) {
    perAddress.insert(r[0].toLongLong(), r[1].toInt());
  }
  // Only the first address's contacts are read at the start.
  QCOMPARE(d.ZQuery2->RowsFetched(), perAddress.value(d.ZQuery1ADRESSID->AsLargeInt()));

  int addresses = 0;
  int contacts = 0;
  // The cursor is already on the first row, and this call must not read its contacts again;
  // otherwise the first comparison in the loop would find them counted twice.
  d.ZQuery1->First();
  do {
    const qint64 address = d.ZQuery1ADRESSID->AsLargeInt();
    const int count = d.ZQuery2->RecordCount();
    QCOMPARE(d.ZQuery2->RowsFetched(), contacts + count);  // its own contacts, no others
    QCOMPARE(count, perAddress.value(address));
    for (int row = 0; row < count; ++row) {
      QCOMPARE(d.ZQuery2->FieldValueAt(row, d.ZQuery2ADRESSID->Index()).toLongLong(), address);
    }
    ++addresses;
    contacts += count;
  } while (d.ZQuery1->MoveBy(1) == 1);

  QCOMPARE(addresses, 43);
  QCOMPARE(contacts, 85);
  QCOMPARE(d.ZQuery2->RowsFetched(), 85);
}

// Contacts are read when their address becomes current and not in between, so a change by another
// user stays hidden until the cursor leaves and returns.
void TestDataSets::contactsAreReadWhenTheirAddressBecomesCurrent() {
  TQuorinBRDataModule& d = *m_module;
  m_other->ExecuteDirect(u"INSERT INTO ADRESS (ADRESSID, FORENAME) VALUES (900, 'Alone')"_s);
  d.ZQuery1->Refresh();
  QVERIFY(gotoAddress(900));
  QCOMPARE(d.ZQuery2->RecordCount(), 0);
  QVERIFY(d.ZQuery2->IsEmpty());
  QVERIFY(d.ZQuery2->Bof());
  QVERIFY(d.ZQuery2->Eof());
  // An empty set reports Bof and Eof together and row number 0; the first real row has number 1.
  QCOMPARE(d.ZQuery2->RecNo(), 0);

  // Another user gives it a contact: shown once the address becomes current again.
  m_other->ExecuteDirect(
      u"INSERT INTO CONTACT (CONTACTID, ADRESSID, TITLE, CONTENT1) VALUES (5000, 900, 'Email', 'a@b.de')"_s);
  QCOMPARE(d.ZQuery2->RecordCount(), 0);
  // Going away and back makes address 900 current anew, which is what sends its contact query
  // again.
  d.ZQuery1->Prior();
  d.ZQuery1->Next();
  QCOMPARE(d.ZQuery1ADRESSID->AsLargeInt(), 900);
  QCOMPARE(d.ZQuery2->RecordCount(), 1);
  QCOMPARE(d.ZQuery2CONTACTID->AsLargeInt(), 5000);
  QCOMPARE(d.ZQuery2CONTENT1->AsString(), u"a@b.de"_s);

  // Posts and deletes still reach CONTACT.
  d.ZQuery2->Edit();
  d.ZQuery2CONTENT2->setValue(u"privat"_s);
  d.ZQuery2->Post();
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM CONTACT WHERE CONTACTID = 5000 AND CONTENT2 = 'privat'"_s), 1);
  d.ZQuery2->Delete();
  QVERIFY(d.ZQuery2->IsEmpty());
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM CONTACT WHERE ADRESSID = 900"_s), 0);
}

void TestDataSets::aNewAddressShowsNoContacts() {
  TQuorinBRDataModule& d = *m_module;
  while (d.ZQuery2->RecordCount() < 2) QCOMPARE(d.ZQuery1->MoveBy(1), 1);
  const int contacts = d.ZQuery2->RecordCount();
  // An address that is not posted has no key, so no contact can belong to it. Cancel must bring
  // back the contacts of the row that was current before.
  d.ZQuery1->Insert();
  QCOMPARE(d.ZQuery2->RecordCount(), 0);
  QVERIFY(d.ZQuery2->IsEmpty());
  d.ZQuery1->Cancel();
  QCOMPARE(d.ZQuery2->RecordCount(), contacts);

  d.ZQuery1->Insert();
  d.ZQuery1FORENAME->setValue(u"Neu"_s);
  d.ZQuery1->Post();
  QVERIFY(!d.ZQuery1ADRESSID->IsNull());
  QCOMPARE(d.ZQuery2->RecordCount(), 0);
}

void TestDataSets::contactsAreReadThroughTheLinkIndex() {
  // The foreign key's index on CONTACT.ADRESSID answers each address's query.
  const QString plan = m_module->ZQuery2->Plan();
  // RDB$FOREIGN is the start of the name Firebird gives the index of an unnamed foreign key. The
  // number behind it depends on the order of creation, so the match stops before it.
  QVERIFY2(plan.contains(u"CONTACT INDEX (RDB$FOREIGN"_s), qPrintable(plan));
}

// Another user's contact arrives after the list was read. The first Delete must refuse and change
// nothing, but refresh the list; the second acts on what is now shown and succeeds.
void TestDataSets::deletingAnAddressStopsAtAContactAnotherUserJustAdded() {
  TQuorinBRDataModule& d = *m_module;
  while (d.ZQuery2->RecordCount() < 1) QCOMPARE(d.ZQuery1->MoveBy(1), 1);
  const qint64 address = d.ZQuery1ADRESSID->AsLargeInt();
  const int contacts = d.ZQuery2->RecordCount();
  m_other->ExecuteDirect(u"INSERT INTO CONTACT (CONTACTID, ADRESSID, TITLE) VALUES (5000, ?, 'Fax')"_s,
                         {address});

  // The other user's contact is not the user's to delete unseen: nothing
  // goes, and the contacts are shown as they are now.
  const QString error = errorOf([&] { d.ZQuery1->Delete(); });
  QVERIFY2(error.contains(u"Another user added a contact"_s), qPrintable(error));
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM ADRESS WHERE ADRESSID = ?"_s, {address}), 1);
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM CONTACT WHERE ADRESSID = ?"_s, {address}), contacts + 1);
  QCOMPARE(d.ZQuery2->RecordCount(), contacts + 1);

  // Having seen it, the user may delete the address with all its contacts.
  const qint64 statements = d.ZQuery2->StatementsSent();
  const QString again = errorOf([&] { d.ZQuery1->Delete(); });
  QVERIFY2(again.isEmpty(), qPrintable(again));
  // The stranger's contact is now in the list, so it costs one statement like the others.
  QCOMPARE(d.ZQuery2->StatementsSent() - statements, contacts + 1);
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM ADRESS WHERE ADRESSID = ?"_s, {address}), 0);
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM CONTACT WHERE ADRESSID = ?"_s, {address}), 0);
  // One contact was added and contacts + 1 were deleted, which leaves 85 - contacts.
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM CONTACT"_s), 85 - contacts);
}

void TestDataSets::postReadsOnlyThePostedRow_data() {
  QTest::addColumn<bool>("inserting");
  QTest::newRow("edit") << false;
  QTest::newRow("insert") << true;
}

// Adds 20000 addresses (keys 1000 to 20999), stops in the middle and compares RowsFetched around
// the post. Reading up to the row again would raise the counter by thousands.
void TestDataSets::postReadsOnlyThePostedRow() {
  QFETCH(bool, inserting);
  TQuorinBRDataModule& d = *m_module;
  // Far more addresses than a screen: a post must not read its way to the row.
  m_other->ExecuteDirect(
      u"EXECUTE BLOCK AS DECLARE i BIGINT = 1000; BEGIN WHILE (i < 21000) DO BEGIN "
      "INSERT INTO ADRESS (ADRESSID, SURNAME, COUNTRY) VALUES (:i, 'Nummer ' || :i, 'Deutschland'); "
      "i = i + 1; END END"_s);
  d.ZQuery1->Refresh();
  d.ZQuery1->MoveBy(10000);
  d.ZQuery1->FetchMore(1000);  // a grid reads a little past its screen
  const int row = d.ZQuery1->RecNo();
  const qint64 address = d.ZQuery1ADRESSID->AsLargeInt();
  const qint64 fetched = d.ZQuery1->RowsFetched();
  // Unread rows must remain here, or an unchanged counter after the post would prove nothing.
  QVERIFY(d.ZQuery1->CanFetchMore());

  if (inserting) {
    d.ZQuery1->Insert();
    d.ZQuery1SURNAME->setValue(u"Neumann"_s);
  } else {
    // Another user's change of the row, even of a column this post leaves
    // alone, is a conflict; the row alone is read again to show it.
    m_other->ExecuteDirect(u"UPDATE ADRESS SET COUNTRY = 'Österreich' WHERE ADRESSID = ?"_s, {address});
    d.ZQuery1->Edit();
    d.ZQuery1SURNAME->setValue(u"Weiß"_s);
    const QString conflict = errorOf([&] { d.ZQuery1->Post(); });
    QVERIFY2(conflict.contains(u"changed by another user"_s), qPrintable(conflict));
    // The refused edit is given up, the one row read again, and the same change made once more.
    // The counter was taken before all this, so RefreshRecord must not raise it either.
    d.ZQuery1->Cancel();
    d.ZQuery1->RefreshRecord();
    QCOMPARE(d.ZQuery1COUNTRY->AsString(), u"Österreich"_s);
    d.ZQuery1->Edit();
    d.ZQuery1SURNAME->setValue(u"Weiß"_s);
  }
  d.ZQuery1->Post();

  QCOMPARE(d.ZQuery1->RowsFetched(), fetched);
  QVERIFY(d.ZQuery1->CanFetchMore());
  // Holds for both cases: an edited row keeps its place, and an inserted one takes the place of
  // the row that was current.
  QCOMPARE(d.ZQuery1->RecNo(), row);
  QVERIFY(!d.ZQuery1->ControlsDisabled());
  if (inserting) {
    QCOMPARE(d.ZQuery1ADRESSID->AsLargeInt(), 144);  // drawn by the trigger
    QCOMPARE(d.ZQuery1SURNAME->AsString(), u"Neumann"_s);
    QVERIFY(d.ZQuery1COUNTRY->IsNull());
  } else {
    QCOMPARE(d.ZQuery1ADRESSID->AsLargeInt(), address);
    QCOMPARE(d.ZQuery1SURNAME->AsString(), u"Weiß"_s);
    QCOMPARE(d.ZQuery1COUNTRY->AsString(), u"Österreich"_s);
  }
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM ADRESS WHERE ADRESSID = ? AND SURNAME = ?"_s,
                       {d.ZQuery1ADRESSID->Value(), d.ZQuery1SURNAME->AsString()}),
           1);
}

void TestDataSets::refusedPostKeepsTheInput_data() {
  QTest::addColumn<bool>("inserting");
  QTest::addColumn<DataSetState>("state");
  QTest::newRow("edit") << false << DataSetState::dsEdit;
  QTest::newRow("insert") << true << DataSetState::dsInsert;
}

// A post the server refuses must leave the dataset in edit or insert state with the typed text
// intact, so the user can correct it, and must leave the stored rows as they were.
void TestDataSets::refusedPostKeepsTheInput() {
  QFETCH(bool, inserting);
  QFETCH(DataSetState, state);
  TQuorinBRDataModule& d = *m_module;
  d.ZQuery1->MoveBy(2);
  const qint64 address = d.ZQuery1ADRESSID->AsLargeInt();
  const QString forename = d.ZQuery1FORENAME->AsString();
  const QString tooLong = u"Maximilian-Alexander!"_s;
  // One more than the 20 characters FORENAME takes, so the server refuses it by the narrowest
  // margin.
  QCOMPARE(tooLong.size(), 21);

  if (inserting) {
    d.ZQuery1->Insert();
  } else {
    d.ZQuery1->Edit();
  }
  d.ZQuery1FORENAME->setValue(tooLong);
  const QString error = errorOf([&] { d.ZQuery1->Post(); });
  QVERIFY2(error.contains(u"string right truncation"_s), qPrintable(error));
  QCOMPARE(d.ZQuery1->State(), state);
  QCOMPARE(d.ZQuery1FORENAME->AsString(), tooLong);
  QVERIFY(!d.ZQuery1->ControlsDisabled());
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM ADRESS"_s), 43);
  QCOMPARE(scalar(*m_other, u"SELECT FORENAME FROM ADRESS WHERE ADRESSID = ?"_s, {address}).toString(),
           forename);
}

// The current row vanishes on the server before a refresh, so the cursor cannot be put back. The
// error must reach the caller, yet the controls have to be enabled again and told to redraw.
void TestDataSets::refreshOfARemovedRowFailsAndResumesTheControls() {
  TQuorinBRDataModule& d = *m_module;
  d.ZQuery1->Last();
  m_other->ExecuteDirect(u"INSERT INTO ADRESS (ADRESSID, FORENAME) VALUES (900, 'Gone')"_s);
  d.ZQuery1->Refresh();
  QVERIFY(gotoAddress(900));
  m_other->ExecuteDirect(u"DELETE FROM ADRESS WHERE ADRESSID = 900"_s);

  // Created only after the cursor is placed, so it counts signals of the failing refresh alone.
  QSignalSpy changed(d.DataSource1, &db::DataSource::dataSetChanged);
  QCOMPARE(errorOf([&] { d.QueryRefresh(*d.ZQuery1); }), u"Bookmark was not found"_s);
  QVERIFY(!d.ZQuery1->ControlsDisabled());
  QVERIFY(changed.count() >= 1);
  // The set itself was read anew and no longer holds row 900; only returning to the bookmark
  // failed.
  QCOMPARE(d.ZQuery1->RecordCount(), 43);
}

// Typed contact input is posted before the address is deleted, and so becomes one more contact to
// delete. That is why the hooks must see contacts + 1 deletions ahead of the address.
void TestDataSets::deletingAnAddressPostsTheContactBeingTypedAndTakesItToo() {
  TQuorinBRDataModule& d = *m_module;
  while (d.ZQuery2->RecordCount() < 2) QCOMPARE(d.ZQuery1->MoveBy(1), 1);
  const qint64 address = d.ZQuery1ADRESSID->AsLargeInt();
  const int contacts = d.ZQuery2->RecordCount();
  const int addresses = d.ZQuery1->RecordCount();
  d.ZQuery2->Insert();
  d.ZQuery2TITLE->setValue(u"Fax"_s);
  d.ZQuery2CONTENT1->setValue(u"0221 4711"_s);

  QStringList deleted;
  d.ZQuery1->AfterDelete = [&](db::Query&) { deleted << u"address"_s; };
  d.ZQuery2->AfterDelete = [&](db::Query&) { deleted << u"contact"_s; };
  const QString error = errorOf([&] { d.ZQuery1->Delete(); });
  QVERIFY2(error.isEmpty(), qPrintable(error));

  QStringList expected(contacts + 1, u"contact"_s);
  expected << u"address"_s;
  QCOMPARE(deleted, expected);
  QCOMPARE(d.ZQuery2->State(), DataSetState::dsBrowse);
  QCOMPARE(d.ZQuery1->RecordCount(), addresses - 1);
  QVERIFY(!d.ZQuery2->ControlsDisabled());
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM ADRESS WHERE ADRESSID = ?"_s, {address}), 0);
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM CONTACT WHERE ADRESSID = ?"_s, {address}), 0);
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM CONTACT WHERE CONTENT1 = '0221 4711'"_s), 0);
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM CONTACT"_s), 85 - contacts);
}

// Each name must also be a key of the map in the test function. For an unknown one the map would
// answer an empty std::function, and calling that throws std::bad_function_call.
void TestDataSets::failedContactPostKeepsTheAddressWhereItWas_data() {
  QTest::addColumn<QString>("operation");
  for (const char* op :
       {"Next", "Prior", "First", "Last", "MoveTo", "GotoBookmark", "Insert", "Delete", "Refresh"})
    QTest::newRow(op) << QString::fromLatin1(op);
}

// Every way of leaving or changing the current address first posts a pending contact. When that
// post fails, the operation must not happen at all: same row, same state, no notice to the
// controls.
void TestDataSets::failedContactPostKeepsTheAddressWhereItWas() {
  QFETCH(QString, operation);
  TQuorinBRDataModule& d = *m_module;
  // Taken on the first address, before moving on, so that GotoBookmark has a different row to go
  // to. From the sixth address onward Prior, First and MoveTo(1) lead elsewhere too.
  const db::Bookmark elsewhere = d.ZQuery1->GetBookmark();
  d.ZQuery1->MoveBy(5);
  while (d.ZQuery2->RecordCount() < 1) QCOMPARE(d.ZQuery1->MoveBy(1), 1);
  const int row = d.ZQuery1->RecNo();
  const qint64 address = d.ZQuery1ADRESSID->AsLargeInt();
  const int contacts = d.ZQuery2->RecordCount();
  // Connected after the cursor is in place, so it stays empty unless the failing operation
  // announces a new current row.
  QList<int> shownRows;
  QObject context;  // the connection ends with the test
  connect(d.DataSource1, &db::DataSource::currentChanged, &context, [&] { shownRows << d.ZQuery1->RecNo(); });

  const QString tooLong = u"Telefon geschäftlich"_s;  // 20 characters for a column of 15
  d.ZQuery2->Insert();
  d.ZQuery2TITLE->setValue(tooLong);
  const QMap<QString, std::function<void()>> operations{
      {u"Next"_s, [&] { d.ZQuery1->Next(); }},
      {u"Prior"_s, [&] { d.ZQuery1->Prior(); }},
      {u"First"_s, [&] { d.ZQuery1->First(); }},
      {u"Last"_s, [&] { d.ZQuery1->Last(); }},
      {u"MoveTo"_s, [&] { d.ZQuery1->MoveTo(1); }},
      {u"GotoBookmark"_s, [&] { d.ZQuery1->GotoBookmark(elsewhere); }},
      {u"Insert"_s, [&] { d.ZQuery1->Insert(); }},
      {u"Delete"_s, [&] { d.ZQuery1->Delete(); }},
      {u"Refresh"_s, [&] { d.ZQuery1->Refresh(); }},
  };
  const QString error = errorOf(operations.value(operation));
  QVERIFY2(error.contains(u"string right truncation"_s), qPrintable(error));

  // The address stayed where it was, and its controls were never told otherwise.
  QCOMPARE(d.ZQuery1->State(), DataSetState::dsBrowse);
  QCOMPARE(d.ZQuery1->RecNo(), row);
  QCOMPARE(d.ZQuery1ADRESSID->AsLargeInt(), address);
  QCOMPARE(shownRows, QList<int>());
  // The contact keeps its input under the same address, to be mended and posted.
  QCOMPARE(d.ZQuery2->State(), DataSetState::dsInsert);
  QCOMPARE(d.ZQuery2TITLE->AsString(), tooLong);
  QCOMPARE(d.ZQuery2ADRESSID->AsLargeInt(), address);
  QVERIFY(!d.ZQuery1->ControlsDisabled());
  QVERIFY(!d.ZQuery2->ControlsDisabled());
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM ADRESS WHERE ADRESSID = ?"_s, {address}), 1);
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM CONTACT WHERE ADRESSID = ?"_s, {address}), contacts);

  // With a title that fits, the same Next posts the contact first and then moves, which gives one
  // contact more under the old address.
  d.ZQuery2TITLE->setValue(u"Telefon"_s);
  d.ZQuery1->Next();
  QCOMPARE(d.ZQuery1->RecNo(), row + 1);
  QCOMPARE(serverCount(u"SELECT COUNT(*) FROM CONTACT WHERE ADRESSID = ?"_s, {address}), contacts + 1);
}

// The write succeeds, but reading the row back fails. Post must report the error while the change
// stays committed, the dataset returns to browsing, and the controls learn the final number of
// rows.
void TestDataSets::failedRefreshAfterAPostKeepsThePostAndUpdatesTheControls() {
  TQuorinBRDataModule& d = *m_module;
  testsupport::RereadFault fault(*m_other);
  // The condition of the fault goes into the dataset's own SELECT, which lets an armed fault
  // disturb its reads without touching the update. Open follows because the statement has changed.
  d.ZQuery1->setSQL(u"SELECT * FROM ADRESS WHERE "_s + testsupport::RereadFault::condition());
  d.ZQuery1->Open();
  d.ZQuery1->MoveBy(3);
  const qint64 address = d.ZQuery1ADRESSID->AsLargeInt();
  // What the controls would show at each notice.
  QList<int> shownRows;
  QObject context;  // the connection ends with the test
  connect(d.DataSource1, &db::DataSource::dataSetChanged, &context,
          [&] { shownRows << d.ZQuery1->RowCount(); });

  d.ZQuery1->Edit();
  d.ZQuery1SURNAME->setValue(u"Nachher"_s);
  // Armed only now, so that opening the set and moving in it still work and the failure falls
  // within Post.
  fault.arm();
  const QString error = errorOf([&] { d.ZQuery1->Post(); });
  QVERIFY2(error.contains(testsupport::RereadFault::message()), qPrintable(error));

  QCOMPARE(
      serverCount(u"SELECT COUNT(*) FROM ADRESS WHERE ADRESSID = ? AND SURNAME = 'Nachher'"_s, {address}), 1);
  QCOMPARE(d.ZQuery1->State(), DataSetState::dsBrowse);
  QVERIFY(!d.ZQuery1->ControlsDisabled());
  QVERIFY(!shownRows.isEmpty());
  // Earlier notices may show another count; the last one has to agree with the dataset, or the
  // controls would go on drawing rows that are not there.
  QCOMPARE(shownRows.last(), d.ZQuery1->RowCount());

  fault.disarm();
  d.ZQuery1->Refresh();
  QCOMPARE(shownRows.last(), d.ZQuery1->RowCount());
  QCOMPARE(d.ZQuery1->RecordCount(), 43);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDataSets)
#include "tst_datasets.moc"
