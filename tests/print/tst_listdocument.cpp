/*
 * Prints address lists from a Firebird database to PDF and reads the words back with their page
 * and position, so the checks judge what a reader of the document sees. Each test gets its own
 * copy of an empty database, fills it, builds a document with makeDocument() and writes it with
 * writePdf() or paints its pages directly. The addresses carry numbered values such as "Nm0007",
 * by which a word found in the PDF is traced back to its row. Other tests cover cancelled and
 * failed writes and a layout made in steps.
 */
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "appfolder.h"
#include "datamodulestart.h"
#include "db/connection.h"
#include "db/preparedstatement.h"
#include "db/transaction.h"
#include "pdfwords.h"
#include "print/addresssource.h"
#include "print/printdocument.h"
#include "testdatabase.h"

using namespace Qt::StringLiterals;
using testsupport::PdfText;
using testsupport::PdfWord;

namespace {

// The grid's columns as the window would hand them over.
QList<print::ListColumn> gridColumns() {
  // Each entry has the database column, the caption and the width. The order matters to the tests:
  // index 2 is the street, and the column to its right has a caption that starts with "Post".
  return {{u"SURNAME"_s, u"Surname"_s, 120},   {u"FORENAME"_s, u"First name"_s, 90},
          {u"ADRESSLINE1"_s, u"Street"_s, 140}, {u"POSTCODE"_s, u"Post code"_s, 60},
          {u"CITY"_s, u"City"_s, 100}};
}

// The date is fixed so that the output does not change from day to day. `columns` is taken by
// value because a test may pass an altered list.
print::PrintJob listJob(bool contactsInColumn, QList<print::ListColumn> columns = gridColumns()) {
  print::PrintJob job;
  job.layout = print::Layout::List;
  job.columns = std::move(columns);
  job.contactsInColumn = contactsInColumn;
  job.title = u"Addresses"_s;
  job.date = QDate(2026, 12, 18);
  return job;
}

// Words sorted as a reader goes through the document: page by page, top down,
// left to right.
QList<PdfWord> inReadingOrder(QList<PdfWord> words) {
  // Tops that differ by at most 1 count as the same line: words at 100.0 and 100.4 are then
  // ordered by their left edge, not by that small difference.
  std::stable_sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
    if (a.page != b.page) return a.page < b.page;
    if (std::abs(a.box.top() - b.box.top()) > 1) return a.box.top() < b.box.top();
    return a.box.left() < b.box.left();
  });
  return words;
}

// The pattern is tried on one word at a time, so it cannot span a blank: the caption "Post code"
// is found as "Post". No match gives an empty list, for which value(0) returns a default word with
// empty text.
QList<PdfWord> matching(const PdfText& pdf, const QRegularExpression& re) {
  QList<PdfWord> out;
  for (const PdfWord& w : pdf.words)
    if (re.match(w.text).hasMatch()) out.append(w);
  return inReadingOrder(out);
}

}  // namespace

// The empty database is made once in m_templates and copied for each test. m_db holds a file
// inside m_dir open, so it has to be closed before m_dir goes.
class TestListDocument : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void sourceReadsInOrderWithContacts();
  void everyAddressOnceInOrder_data();
  void everyAddressOnceInOrder();
  void longValuesWrapInsideTheirColumn_data();
  void longValuesWrapInsideTheirColumn();
  void addressTallerThanAPageGoesOn();
  void umlautsAndEmojiAreText();
  void noAddressesGiveAnEmptyPage();
  void deletedAddressIsSkipped();
  void cancelledWriteLeavesNoFileAndKeepsTheOld();
  void unwritableTargetIsNamed();
  void firstPageLeavesTheTotalOpen();
  void stepsLayOutTheSamePages();

 private:
  // The parameter's name gives the order in which the five values must be listed.
  qint64 addAddress(const QVariantList& surnameForenameStreetPostcodeCity);
  void addContact(qint64 address, const QString& title, const QString& content1, const QString& content2 = {});
  // `n` addresses with distinctive surnames ("Nm0001" …), cities and, on
  // every third, two contacts; gives their keys.
  QList<qint64> addMany(int n);
  QString pdfOf(print::PrintDocument& document, const QString& name = u"list.pdf"_s);

  QTemporaryDir m_templates;
  QString m_empty;
  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<db::Connection> m_db;
};

// ISC_PASSWORD is the Firebird client's default password from the environment; without it the run
// does not depend on the user's shell. The client library is loaded before the first database is
// made with it.
void TestListDocument::initTestCase() {
  qunsetenv("ISC_PASSWORD");
  testsupport::loadClientFromBuild();
  m_empty = testsupport::emptyDatabase(m_templates.path());
}

// Runs before every test and every data row, so rows added by one are not seen by the next.
void TestListDocument::init() {
  m_dir = std::make_unique<QTemporaryDir>();
  const QString file = testsupport::copyDatabase(m_empty, m_dir->filePath(u"db.fdb"_s));
  m_db = std::make_unique<db::Connection>();
  testsupport::configure(*m_db, file, false);
  m_db->Connect();
}

// The connection closes first, because deleting the directory removes the database file that it
// has open.
void TestListDocument::cleanup() {
  m_db.reset();
  m_dir.reset();
}

// Gives the key the database assigned, which RETURNING hands back as the first value.
qint64 TestListDocument::addAddress(const QVariantList& values) {
  QVariantList returned;
  m_db->ExecuteDirect(
      u"INSERT INTO ADRESS (SURNAME, FORENAME, ADRESSLINE1, POSTCODE, CITY) VALUES (?, ?, ?, ?, ?) "
      "RETURNING ADRESSID"_s,
      values, &returned);
  return returned.value(0).toLongLong();
}

// Without content2 a null string is passed for that column.
void TestListDocument::addContact(qint64 address, const QString& title, const QString& content1,
                                  const QString& content2) {
  m_db->ExecuteDirect(u"INSERT INTO CONTACT (ADRESSID, TITLE, CONTENT1, CONTENT2) VALUES (?, ?, ?, ?)"_s,
                      {address, title, content1, content2});
}

QList<qint64> TestListDocument::addMany(int n) {
  // One transaction: a commit per row would make the test wait on the disk.
  QList<qint64> ids;
  db::Transaction t = db::Transaction::start(*m_db, db::Transaction::Kind::ReadWrite);
  {
    // The two statements live in an inner block so that they are gone before the transaction they
    // belong to is committed.
    db::PreparedStatement address(
        *m_db, t,
        u"INSERT INTO ADRESS (SURNAME, FORENAME, ADRESSLINE1, POSTCODE, CITY) VALUES (?, ?, ?, ?, ?) "
        "RETURNING ADRESSID"_s);
    db::PreparedStatement contact(
        *m_db, t, u"INSERT INTO CONTACT (ADRESSID, TITLE, CONTENT1, CONTENT2) VALUES (?, ?, ?, ?)"_s);
    // Sets all four parameters on every call, so nothing stays over from the row before.
    const auto contactRow = [&](qint64 id, const QString& title, const QString& c1, const QString& c2) {
      contact.setInteger(0, id);
      contact.setText(1, title);
      contact.setText(2, c1);
      contact.setText(3, c2);
      contact.execute();
    };
    for (int i = 1; i <= n; ++i) {
      // Padding to four digits gives every value the same shape: i = 7 makes "Nm0007", "Street
      // 0007", post code "10007" and "Ct0007". The tests match exactly four digits, which holds up
      // to 9999 addresses.
      const QString k = u"%1"_s.arg(i, 4, 10, QLatin1Char('0'));
      const QStringList values{u"Nm"_s + k, u"Fn"_s + k, u"Street "_s + k, u"1"_s + k, u"Ct"_s + k};
      for (int v = 0; v < values.size(); ++v) address.setText(unsigned(v), values[v]);
      address.execute();
      // The key comes from this row's RETURNING, so it is read before the statement runs again.
      const qint64 id = address.integer(0);
      // Addresses 3, 6, 9 and so on get contacts. The tests repeat this rule with `% 3` to know
      // what to expect.
      if (i % 3 == 0) {
        contactRow(id, u"Email"_s, u"em"_s + k + u"@example.org"_s, {});
        contactRow(id, u"Phone"_s, u"+49"_s, u"ph"_s + k);
      }
      ids << id;
    }
  }
  t.commit();
  return ids;
}

// An empty path means that writePdf() reported a cancelled write; an error comes as an exception.
QString TestListDocument::pdfOf(print::PrintDocument& document, const QString& name) {
  const QString path = m_dir->filePath(name);
  if (!print::writePdf(document, path)) return {};
  return path;
}

// read() takes a start and a count of positions in the key list, not keys. It must keep the list's
// order and repeat an address that is listed twice.
void TestListDocument::sourceReadsInOrderWithContacts() {
  // More than one batch, in an order that is not the key order, with a key
  // twice and one that names no address.
  const QList<qint64> ids = addMany(130);
  // The second insertion moves the first one on, so ids[5] stands at index 71 and, from the
  // reversed list, at 126. Both are inside the range read below, so Nm0006 must appear twice, each
  // time with its two contacts.
  QList<qint64> order(ids.rbegin(), ids.rend());
  order.insert(70, ids[5]);
  order.insert(20, 999999);
  print::AddressSource source(*m_db, order);
  QCOMPARE(source.count(), order.size());
  // Positions 10 to 129 include the unknown key at 20, so 120 positions give 119 records: a
  // missing address leaves no empty record behind.
  const QList<exchange::AddressRecord> records = source.read(10, 120);
  QList<qint64> expected;
  for (qsizetype i = 10; i < 130; ++i)
    if (order[i] != 999999) expected << order[i];
  // A record without a key shows up as −1 and fails the comparison, so the loop below can rely on
  // `r.id` being set.
  QList<qint64> got;
  for (const auto& r : records) got << r.id.value_or(-1);
  QCOMPARE(got, expected);
  for (const auto& r : records) {
    // The index in `ids` plus one is the number addMany() put into the values: the sixth key
    // belongs to "Nm0006".
    const qsizetype i = ids.indexOf(*r.id) + 1;
    QCOMPARE(r.text(exchange::Column::Surname), u"Nm%1"_s.arg(i, 4, 10, QLatin1Char('0')));
    if (i % 3 == 0) {
      QCOMPARE(r.contacts.size(), 2);
      QCOMPARE(r.contacts[0].title, u"Email"_s);
      QCOMPARE(r.contacts[1].content2, u"ph%1"_s.arg(i, 4, 10, QLatin1Char('0')));
    } else {
      QVERIFY(r.contacts.isEmpty());
    }
  }
  // The list has 132 entries, so a start at 200 is beyond its end and gives nothing.
  QVERIFY(source.read(200, 10).isEmpty());
}

void TestListDocument::everyAddressOnceInOrder_data() {
  QTest::addColumn<bool>("contactsInColumn");
  QTest::newRow("contacts below") << false;
  QTest::newRow("contacts in a column") << true;
}

// Runs for both ways to show contacts and checks the order, the parts repeated on each page and
// that no address is torn apart.
void TestListDocument::everyAddressOnceInOrder() {
  QFETCH(bool, contactsInColumn);
  const QList<qint64> ids = addMany(160);
  // The order shown: not the key order.
  QList<qint64> shown;
  // 37 and 160 have no common factor, so the index takes each value from 0 to 159 once. It starts
  // 0, 37, 74, 111, 148, 25, so the first surnames are Nm0001, Nm0038 and Nm0075.
  for (int i = 0; i < ids.size(); ++i) shown << ids[(i * 37) % ids.size()];
  auto document = print::makeDocument(*m_db, shown, listJob(contactsInColumn));
  const int pages = document->pageCount();
  QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
  const PdfText pdf = testsupport::readPdf(pdfOf(*document));
  QCOMPARE(pdf.pages.size(), pages);

  // The anchors keep out other words that merely contain such a text.
  const QList<PdfWord> surnames = matching(pdf, QRegularExpression(u"^Nm\\d{4}$"_s));
  QStringList got, expected;
  for (const PdfWord& w : surnames) got << w.text;
  for (qint64 id : shown) expected << u"Nm%1"_s.arg(ids.indexOf(id) + 1, 4, 10, QLatin1Char('0'));
  QCOMPARE(got, expected);

  for (int p = 0; p < pages; ++p) {
    const QString text = pdf.textOn(p);
    QVERIFY2(text.contains(u"Page %1 of %2"_s.arg(p + 1).arg(pages)), qPrintable(text.right(200)));
    QVERIFY(text.contains(u"Addresses"_s));
    QVERIFY(text.contains(u"Surname"_s));
    for (const PdfWord& w : pdf.wordsOn(p)) {
      QVERIFY(w.box.left() >= 0 && w.box.top() >= 0);
      QVERIFY(w.box.right() <= pdf.pages[p].width() && w.box.bottom() <= pdf.pages[p].height());
    }
  }
  QCOMPARE(pdf.pages[0].width() < pdf.pages[0].height(), true);  // five columns: upright

  // No address is split: its city and contacts are on its surname's page,
  // below it or, in a column, beside it.
  for (const PdfWord& s : surnames) {
    // Drops "Nm" and keeps the digits, which the same address carries in its city, mail and phone.
    const QString k = s.text.mid(2);
    const QList<PdfWord> city = matching(pdf, QRegularExpression(u"^Ct"_s + k + u'$'));
    QCOMPARE(city.size(), 1);
    QCOMPARE(city[0].page, s.page);
    // Two units of tolerance let words on one line differ slightly in their top edge.
    QVERIFY(std::abs(city[0].box.top() - s.box.top()) < 2);
    if (k.toInt() % 3 != 0) continue;
    const QList<PdfWord> email = matching(pdf, QRegularExpression(u"^em"_s + k + u"@example.org$"_s));
    const QList<PdfWord> phone = matching(pdf, QRegularExpression(u"^ph"_s + k + u'$'));
    QCOMPARE(email.size(), 1);
    QCOMPARE(phone.size(), 1);
    QCOMPARE(email[0].page, s.page);
    QCOMPARE(phone[0].page, s.page);
    QVERIFY(email[0].box.top() < phone[0].box.top());
    if (contactsInColumn) {
      // In a column the contacts start right of the city, the last grid column, and on the
      // surname's line.
      QVERIFY(email[0].box.left() > city[0].box.right());
      QVERIFY(std::abs(email[0].box.top() - s.box.top()) < 2);
    } else {
      // Below the address the first contact may touch the surname's line, hence the slack of 1.
      QVERIFY(email[0].box.top() > s.box.bottom() - 1);
      QVERIFY(email[0].box.left() < city[0].box.left());
    }
  }
}

void TestListDocument::longValuesWrapInsideTheirColumn_data() {
  QTest::addColumn<int>("extraColumns");
  QTest::addColumn<bool>("landscape");
  QTest::newRow("five columns, upright") << 0 << false;
  QTest::newRow("nine columns, sideways") << 4 << true;
}

// The street has a column too narrow for its long word, so it must be broken within the word. With
// four extra columns the page must also turn sideways.
void TestListDocument::longValuesWrapInsideTheirColumn() {
  QFETCH(int, extraColumns);
  QFETCH(bool, landscape);
  const QString street = u"Hauptverwaltungsgebäudeerweiterungsbauabschnitt 12"_s;  // one long word
  const QString city = u"Sankt Georgen im Schwarzwald am Brigach"_s;
  const qint64 id = addAddress({u"Wrapper"_s, u"Wanda"_s, street, u"78112"_s, city});
  QList<print::ListColumn> columns = gridColumns();
  columns[2].width = 30;  // the street gets a narrow column
  // One database column may be listed several times. addAddress() does not fill COUNTRY, so these
  // columns add captions and width: 4 × 60 on top of the 400 of the first five.
  for (int i = 0; i < extraColumns; ++i) columns << print::ListColumn{u"COUNTRY"_s, u"Extra%1"_s.arg(i), 60};
  auto document = print::makeDocument(*m_db, {id}, listJob(false, columns));
  QCOMPARE(document->pageCount(), 1);
  const PdfText pdf = testsupport::readPdf(pdfOf(*document));
  QCOMPARE(pdf.pages.size(), 1);
  QCOMPARE(pdf.pages[0].width() > pdf.pages[0].height(), landscape);

  const PdfWord caption = matching(pdf, QRegularExpression(u"^Street$"_s)).value(0);
  const PdfWord postcode = matching(pdf, QRegularExpression(u"^Post$"_s)).value(0);
  // Without both captions the limits used below would be those of default words.
  QVERIFY(!caption.text.isEmpty() && !postcode.text.isEmpty());
  // The street's pieces, wherever the lines broke, give it back whole, lie in
  // its column and take more than one line.
  const PdfWord footer = matching(pdf, QRegularExpression(u"^Page$"_s)).value(0);
  QList<PdfWord> pieces;
  for (const PdfWord& w : pdf.words) {
    // Keeps the words between the caption and the footer that start in the street's column and end
    // before the post code's caption.
    if (w.box.top() > caption.box.bottom() && w.box.bottom() < footer.box.top() &&
        w.box.left() >= caption.box.left() - 1 &&
        w.box.right() < postcode.box.left())
      pieces << w;
  }
  pieces = inReadingOrder(pieces);
  QString joined;
  for (const PdfWord& w : pieces) joined += w.text;
  // The pieces are joined without blanks, so the blank before "12" is taken out of the expected
  // text too.
  QCOMPARE(joined, QString(street).remove(u' '));
  QVERIFY(pieces.size() >= 3);
  // On a single line the first and last piece would share their top edge.
  QVERIFY(pieces.last().box.top() > pieces.first().box.bottom());
  // The city wraps too, and every word stays on the page.
  QVERIFY(pdf.text().contains(u"Schwarzwald am Brigach"_s));
  for (const PdfWord& w : pdf.words) QVERIFY(w.box.right() <= pdf.pages[0].width());
}

// Places the tall address between two short ones, to see where it starts and what follows its end.
void TestListDocument::addressTallerThanAPageGoesOn() {
  // The one address that may split: one with more contacts than a page
  // holds. It starts on a page of its own and goes on over the next, every
  // contact once and in order.
  const QList<qint64> ids = addMany(2);
  const qint64 tall = addAddress({u"Tallest"_s, u"Tom"_s, u"Street 9"_s, u"99999"_s, u"Tcity"_s});
  {
    db::Transaction t = db::Transaction::start(*m_db, db::Transaction::Kind::ReadWrite);
    {
      db::PreparedStatement contact(
          *m_db, t, u"INSERT INTO CONTACT (ADRESSID, TITLE, CONTENT1) VALUES (?, ?, ?)"_s);
      // The numbers run from tc001 to tc150, so a lost, doubled or swapped contact shows in the
      // comparison.
      for (int i = 1; i <= 150; ++i) {
        contact.setInteger(0, tall);
        contact.setText(1, u"Phone"_s);
        contact.setText(2, u"tc%1"_s.arg(i, 3, 10, QLatin1Char('0')));
        contact.execute();
      }
    }
    t.commit();
  }
  auto document = print::makeDocument(*m_db, {ids[0], tall, ids[1]}, listJob(false));
  const int pages = document->pageCount();
  // One page for the first address and at least two for the tall one.
  QVERIFY(pages >= 3);
  const PdfText pdf = testsupport::readPdf(pdfOf(*document));
  QCOMPARE(pdf.pages.size(), pages);
  const PdfWord first = matching(pdf, QRegularExpression(u"^Nm0001$"_s)).value(0);
  const PdfWord tallest = matching(pdf, QRegularExpression(u"^Tallest$"_s)).value(0);
  const PdfWord after = matching(pdf, QRegularExpression(u"^Nm0002$"_s)).value(0);
  QCOMPARE(first.page, 0);
  // It starts on the second page although the first holds just one short address.
  QCOMPARE(tallest.page, 1);
  QStringList got, expected;
  const QList<PdfWord> contacts = matching(pdf, QRegularExpression(u"^tc\\d{3}$"_s));
  for (const PdfWord& w : contacts) got << w.text;
  for (int i = 1; i <= 150; ++i) expected << u"tc%1"_s.arg(i, 3, 10, QLatin1Char('0'));
  QCOMPARE(got, expected);
  QVERIFY(contacts.last().page > tallest.page);
  // The next address follows on the page where the contacts end, without a page break of its own.
  QCOMPARE(after.page, contacts.last().page);
  for (int p = 0; p < pages; ++p) {
    QVERIFY(pdf.textOn(p).contains(u"Page %1 of %2"_s.arg(p + 1).arg(pages)));
    // "Page" stands once in each footer, and the matches come in page order, so entry `p` is the
    // footer of page `p`.
    const PdfWord footer = matching(pdf, QRegularExpression(u"^Page$"_s)).value(p);
    for (const PdfWord& w : pdf.wordsOn(p))
      if (w.text.startsWith(u"tc"_s)) QVERIFY(w.box.bottom() < footer.box.top());
  }
}

// Checks that the PDF holds its text as characters that can be searched and copied, not just as
// shapes.
void TestListDocument::umlautsAndEmojiAreText() {
  // A line break stays one; a tab from another program is a blank.
  const qint64 id =
      addAddress({u"Weiß"_s, u"Jürgen"_s, u"Öhrlistraße 3\nHinterhaus"_s, u"50667"_s, u"Köln☺✉\tSüd"_s});
  // Letters a font could join ("ff", "fi", "fl") stay letters a reader finds.
  const qint64 joinable = addAddress({u"Hoffmann"_s, u"Fiona"_s, u"Pfeifferstraße 5"_s, u"10115"_s, u"Fluffingen"_s});
  addContact(id, u"Email"_s, u"jürgen@weiß.example"_s);
  addContact(id, u"Note"_s, u"Grüße😀"_s);
  auto document = print::makeDocument(*m_db, {id, joinable}, listJob(false));
  const PdfText pdf = testsupport::readPdf(pdfOf(*document));
  const QString text = pdf.text();
  // "Köln☺✉" and "Süd" are looked for separately, since the tab between them is now a blank. Both
  // signs lie below U+FFFF, so they must come back as text.
  for (const QString& word : {u"Weiß"_s, u"Jürgen"_s, u"Öhrlistraße"_s, u"Köln☺✉"_s, u"Süd"_s,
                              u"jürgen@weiß.example"_s, u"Hoffmann"_s, u"Pfeifferstraße"_s, u"Fluffingen"_s})
    QVERIFY2(text.contains(word), qPrintable(word + u" in "_s + text));
  const PdfWord street = matching(pdf, QRegularExpression(u"^Öhrlistraße$"_s)).value(0);
  const PdfWord back = matching(pdf, QRegularExpression(u"^Hinterhaus$"_s)).value(0);
  // The text after the line break stands below the street, at the same left edge.
  QVERIFY(back.box.top() > street.box.bottom() - 1);
  QVERIFY(std::abs(back.box.left() - street.box.left()) < 1);
  // An emoji beyond the first 65,536 code points is drawn from the embedded
  // font, but Qt's PDF writer maps only those first code points back to text.
  QVERIFY(text.contains(u"Grüße"_s));
  // Expects the next check to fail and goes on. Should it pass one day, Qt Test reports that as a
  // failure, and this line can go.
  QEXPECT_FAIL("", "Qt's PDF writer gives no text for characters beyond U+FFFF", Continue);
  QVERIFY(text.contains(u"Grüße😀"_s));
}

// The document counts no pages, but the file still has one, without title, caption or footer.
void TestListDocument::noAddressesGiveAnEmptyPage() {
  auto document = print::makeDocument(*m_db, {}, listJob(false));
  QCOMPARE(document->pageCount(), 0);
  const PdfText pdf = testsupport::readPdf(pdfOf(*document));
  QCOMPARE(pdf.pages.size(), 1);
  QVERIFY(pdf.words.isEmpty());
  // All the addresses of an empty book are none.
  QVERIFY(print::allAddressIds(*m_db).isEmpty());
}

// The keys are collected before the deletion, as when someone else removes an address while the
// list is open. The document is still given all five.
void TestListDocument::deletedAddressIsSkipped() {
  const QList<qint64> ids = addMany(5);
  QCOMPARE(print::allAddressIds(*m_db), ids);
  // ids[2] is Nm0003, the one address of the five with contacts. They are deleted before the
  // address they refer to.
  m_db->ExecuteDirect(u"DELETE FROM CONTACT WHERE ADRESSID = ?"_s, {ids[2]});
  m_db->ExecuteDirect(u"DELETE FROM ADRESS WHERE ADRESSID = ?"_s, {ids[2]});
  auto document = print::makeDocument(*m_db, ids, listJob(false));
  QCOMPARE(document->pageCount(), 1);
  const PdfText pdf = testsupport::readPdf(pdfOf(*document));
  QStringList got;
  for (const PdfWord& w : matching(pdf, QRegularExpression(u"^Nm\\d{4}$"_s))) got << w.text;
  QCOMPARE(got, QStringList({u"Nm0001"_s, u"Nm0002"_s, u"Nm0004"_s, u"Nm0005"_s}));
  QVERIFY(pdf.text().contains(u"Page 1 of 1"_s));
}

// A cancelled write returns false. It must not create a new file, change an existing one or leave
// a temporary one; the pattern "*.pdf*" also finds names with something added after ".pdf".
void TestListDocument::cancelledWriteLeavesNoFileAndKeepsTheOld() {
  const QList<qint64> ids = addMany(150);
  auto document = print::makeDocument(*m_db, ids, listJob(false));
  QVERIFY(document->pageCount() >= 2);
  // The callback gets page numbers from 1 and stops the writing by returning false: it lets page 1
  // pass and refuses page 2. That is why the document needs at least two pages.
  const auto stopAtSecond = [](int page, int pages) {
    Q_UNUSED(pages);
    return page < 2;
  };
  const QString fresh = m_dir->filePath(u"fresh.pdf"_s);
  QCOMPARE(print::writePdf(*document, fresh, stopAtSecond), false);
  QVERIFY(!QFile::exists(fresh));

  const QString old = m_dir->filePath(u"old.pdf"_s);
  {
    QFile f(old);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("the old one");
  }
  QCOMPARE(print::writePdf(*document, old, stopAtSecond), false);
  QFile f(old);
  QVERIFY(f.open(QIODevice::ReadOnly));
  QCOMPARE(f.readAll(), QByteArray("the old one"));
  // Nothing half-written is left beside it.
  QCOMPARE(QDir(m_dir->path()).entryList({u"*.pdf*"_s}, QDir::Files), QStringList({u"old.pdf"_s}));

  // Completed, it replaces the old file.
  QList<int> seen;
  QVERIFY(print::writePdf(*document, old, [&](int page, int pages) {
    seen << page;
    // Goes on as long as the total given is right; a wrong one would cancel the write and fail the
    // check around it.
    return pages == document->pageCount();
  }));
  // One call per page, the last with the number of the last page.
  QCOMPARE(seen.size(), document->pageCount());
  QCOMPARE(seen.last(), document->pageCount());
  QCOMPARE(testsupport::readPdf(old).pages.size(), document->pageCount());
}

// The folder does not exist, so the file cannot be opened. Unlike a cancelled write this is an
// exception, and its text must name the target.
void TestListDocument::unwritableTargetIsNamed() {
  const QList<qint64> ids = addMany(2);
  auto document = print::makeDocument(*m_db, ids, listJob(false));
  const QString target = m_dir->filePath(u"no such folder/list.pdf"_s);
  try {
    print::writePdf(*document, target);
    // Reached when writePdf() did not throw.
    QFAIL("no error");
  } catch (const std::runtime_error& e) {
    const QString message = QString::fromUtf8(e.what());
    // The message shows the path as the platform writes it, with backslashes on Windows.
    QVERIFY2(message.contains(QDir::toNativeSeparators(target)), qPrintable(message));
  }
  QVERIFY(!QFile::exists(target));
}

// Painting a page lays out just part of a long list, so the footer has "…" until the total is
// known. pageCount() finishes the layout, and a page painted after it shows the number.
void TestListDocument::firstPageLeavesTheTotalOpen() {
  const QList<qint64> ids = addMany(450);
  auto document = print::makeDocument(*m_db, ids, listJob(false));
  const QString path = m_dir->filePath(u"early.pdf"_s);
  // These start values would fail the checks below if they were not replaced.
  int knownAtFirst = -1;
  bool completeAtFirst = true;
  int pages = -1;
  {
    // The first two pages as the preview paints them, then the first again
    // once the list is counted.
    QPdfWriter writer(path);
    // Set before the painter begins, so that the first page already has this layout.
    writer.setPageLayout(document->pageLayout());
    QPainter painter(&writer);
    document->paintPage(painter, 0);
    // Read before page 1 is painted and before pageCount() is called, since both can lay out more.
    knownAtFirst = document->pagesKnown();
    completeAtFirst = document->complete();
    QVERIFY(writer.newPage());
    document->paintPage(painter, 1);
    // From here on the total is fixed. The PDF then holds four pages: the first two with an open
    // total, the first again, and the last.
    pages = document->pageCount();
    QVERIFY(writer.newPage());
    document->paintPage(painter, 0);
    QVERIFY(writer.newPage());
    document->paintPage(painter, pages - 1);
  }
  // The block above has ended the painter and the writer by now, so the file is complete when it
  // is read.
  QVERIFY(!completeAtFirst);
  QVERIFY2(knownAtFirst >= 1 && knownAtFirst < pages, qPrintable(u"%1 of %2"_s.arg(knownAtFirst).arg(pages)));
  QVERIFY(document->complete());
  QCOMPARE(document->pagesKnown(), pages);
  const PdfText pdf = testsupport::readPdf(path);
  QCOMPARE(pdf.pages.size(), 4);
  QVERIFY2(pdf.textOn(0).contains(u"Page 1 of …"_s), qPrintable(pdf.textOn(0).right(100)));
  QVERIFY2(pdf.textOn(1).contains(u"Page 2 of …"_s), qPrintable(pdf.textOn(1).right(100)));
  QVERIFY2(pdf.textOn(2).contains(u"Page 1 of %1"_s.arg(pages)), qPrintable(pdf.textOn(2).right(100)));
  QVERIFY2(pdf.textOn(3).contains(u"Page %1 of %1"_s.arg(pages)), qPrintable(pdf.textOn(3).right(100)));
  // The page painted early is the page painted late, but for its footer.
  QCOMPARE(matching(pdf, QRegularExpression(u"^Nm\\d{4}$"_s)).first().text, u"Nm0001"_s);
  QStringList early, late;
  for (const PdfWord& w : inReadingOrder(pdf.words)) {
    if (w.page == 0) early << w.text;
    if (w.page == 2) late << w.text;
  }
  // The last word in reading order is the total in the footer, "…" in one and the number in the
  // other; all the words before it must agree.
  QCOMPARE(early.mid(0, early.size() - 1), late.mid(0, late.size() - 1));
}

// Lays out one document at once and an equal one in small steps, and expects the same pages from
// both.
void TestListDocument::stepsLayOutTheSamePages() {
  const QList<qint64> ids = addMany(450);
  auto whole = print::makeDocument(*m_db, ids, listJob(true));
  const int pages = whole->pageCount();
  QVERIFY(pages >= 3);
  auto stepped = print::makeDocument(*m_db, ids, listJob(true));
  QCOMPARE(stepped->complete(), false);
  int steps = 0;
  int known = 0;
  // layOutMore() returns true while something is left. Each such step must add at least one page,
  // the first one included, as `known` starts at 0.
  while (stepped->layOutMore(1)) {
    QVERIFY(stepped->pagesKnown() > known);
    known = stepped->pagesKnown();
    // Ends the test if the layout never gets done.
    QVERIFY(++steps < 1000);
  }
  QVERIFY(steps >= 1);
  QVERIFY(stepped->complete());
  QCOMPARE(stepped->pagesKnown(), pages);
  QCOMPARE(stepped->pageCount(), pages);
  // Nothing more to lay out.
  QCOMPARE(stepped->layOutMore(20), false);
  // Two file names, as both files go into the same directory and the second would replace the
  // first.
  const PdfText a = testsupport::readPdf(pdfOf(*whole, u"whole.pdf"_s));
  const PdfText b = testsupport::readPdf(pdfOf(*stepped, u"stepped.pdf"_s));
  QCOMPARE(b.pages.size(), pages);
  for (int p = 0; p < pages; ++p) QCOMPARE(b.textOn(p), a.textOn(p));
}

// Painting text needs fonts, and so a GUI application instead of a plain QCoreApplication.
QTEST_MAIN(TestListDocument)
#include "tst_listdocument.moc"
