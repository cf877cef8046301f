/*
 * Prints address labels and envelopes from a real database to PDF files, reads the words back with
 * their boxes and checks that each lies where the sheet or envelope says. The path is the same in
 * most tests: insert addresses, build a document over their ids, write it, then sort the words by
 * label or field. Others paint a page onto an image, ask for pages and cut labels directly, or
 * list the PDF's fonts. Each test works on a fresh copy of an empty database, and the addresses
 * must be inserted before the document is built, because the ids are read at that moment.
 */
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>

#include "appfolder.h"
#include "datamodulestart.h"
#include "db/connection.h"
#include "pdfwords.h"
#include "print/addresssource.h"
#include "print/envelope.h"
#include "print/labelsheet.h"
#include "print/postaladdress.h"
#include "print/printdocument.h"
#include "print/sheetdocuments.h"
#include "testdatabase.h"

using namespace Qt::StringLiterals;
using testsupport::mmToPt;
using testsupport::PdfText;
using testsupport::PdfWord;

namespace {

// What a word's box may stick out of its rectangle: poppler rounds.
constexpr double kSlackPt = 0.5;

// Sheets and envelopes are measured in millimetres, the words of the PDF in points. Everything is
// converted to points before it is compared.
QRectF mmRectToPt(const QRectF& mm) {
  return QRectF(mmToPt(mm.left()), mmToPt(mm.top()), mmToPt(mm.width()), mmToPt(mm.height()));
}

bool inside(const QRectF& box, const QRectF& rect) {
  return rect.adjusted(-kSlackPt, -kSlackPt, kSlackPt, kSlackPt).contains(box);
}

// salutation, title, forename, middle name, surname, company, line 1,
// line 2, post code, city, country
qint64 insertAddress(db::Connection& c, const QStringList& v) {
  QVariantList params;
  // The statement has eleven placeholders, so the list must hold eleven values in the column order
  // of the INSERT.
  for (const QString& s : v) params << s;
  QVariantList key;
  c.ExecuteDirect(
      u"INSERT INTO ADRESS (SALUTATION, TITLE, FORENAME, MIDDLENAME, SURNAME, COMPANY, ADRESSLINE1, "
      "ADRESSLINE2, POSTCODE, CITY, COUNTRY) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
      "RETURNING ADRESSID"_s,
      params, &key);
  // The new key comes back through RETURNING. With no row returned, value(0) is invalid and the
  // result is 0.
  return key.value(0).toLongLong();
}

// Number 7 gives Nr007. The fixed width matters because the tests search with contains: without
// it, Nr1 would also be found in Nr10.
QString surnameOf(int i) { return u"Nr%1"_s.arg(i, 3, 10, QLatin1Char('0')); }

// Numbers divisible by three live in Austria, the others in Germany. With a German sender the
// first kind gets a country line and the second does not, so both block heights occur on one
// sheet.
QStringList numbered(int i) {
  return {u"Herrn"_s,
          u"Dr."_s,
          u"Maximilian"_s,
          QString(),
          surnameOf(i),
          u"Kessler Bau GmbH"_s,
          u"Kastanienallee 22"_s,
          QString(),
          u"34127"_s,
          u"Kassel"_s,
          i % 3 == 0 ? u"Österreich"_s : u"Germany"_s};
}

void writeDocument(print::PrintDocument& document, const QString& path) {
  // qFail records the failure but does not leave the calling test, which goes on to read the file.
  if (!print::writePdf(document, path)) QTest::qFail("writePdf stopped", __FILE__, __LINE__);
}

// The words of one page by the label they lie in; fails when a word lies in
// none or sticks out of its label.
QMap<int, QList<PdfWord>> wordsByLabel(const PdfText& pdf, int page, const print::LabelSheet& sheet) {
  QMap<int, QList<PdfWord>> out;
  for (const PdfWord& w : pdf.wordsOn(page)) {
    int found = -1;
    // The label is chosen by the word's centre. A word that crosses an edge is thus still assigned
    // to a label and then reported by the stricter test below, with the label's number.
    for (int i = 0; i < sheet.labelsPerSheet() && found < 0; ++i)
      if (mmRectToPt(sheet.labelRect(i)).contains(w.box.center())) found = i;
    if (found < 0) {
      QTest::qFail(qPrintable(u"\"%1\" lies on no label"_s.arg(w.text)), __FILE__, __LINE__);
      // The empty map only ends this helper. A caller that goes through several pages has to ask
      // currentTestFailed itself.
      return {};
    }
    if (!inside(w.box, mmRectToPt(sheet.labelRect(found)))) {
      QTest::qFail(qPrintable(u"\"%1\" sticks out of label %2"_s.arg(w.text).arg(found)), __FILE__, __LINE__);
      return {};
    }
    out[found].append(w);
  }
  return out;
}

// The words are joined in the order in which they were read, with one blank between them. Line
// ends vanish, so the block's lines can be compared after being joined the same way.
QString joinedText(const QList<PdfWord>& words) {
  QStringList parts;
  for (const PdfWord& w : words) parts << w.text;
  return parts.join(u' ');
}

// The fonts pdffonts lists and whether each is embedded.
QList<std::pair<QString, bool>> fontsOf(const QString& pdf) {
  QList<std::pair<QString, bool>> out;
  QProcess p;
  // Without pdffonts the path is empty, the start fails and the list stays empty. The caller
  // treats an empty list as a failure, so a missing tool does not pass unnoticed.
  p.start(QStandardPaths::findExecutable(u"pdffonts"_s), {pdf});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return out;
  const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
  if (lines.size() < 2) return out;
  // The header's dashes give each column's place.
  const QString header = lines[0];
  // The blank in front keeps the search from matching inside another word, and the 1 added steps
  // from that blank to the first letter of the column.
  const qsizetype emb = header.indexOf(u" emb"_s) + 1;
  // The first two lines are the header and its dashes; the fonts start at the third.
  for (const QString& line : lines.mid(2)) {
    if (line.trimmed().isEmpty()) continue;
    // The name runs to the first blank. Embedded subsets carry a tag in front, as in
    // ABCDEF+Symbola, which is why the font is later matched by its ending.
    out.append({line.left(line.indexOf(u' ')), line.mid(emb, 3) == u"yes"_s});
  }
  return out;
}

}  // namespace

// Holds what the tests share: one empty database made once, and a directory and connection renewed
// for each test and each data row. QTest calls initTestCase once, then init and cleanup around
// every run.
class TestSheetDocuments : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void labelsLieInsideTheirLabels_data();
  void labelsLieInsideTheirLabels();
  void pageCount_data();
  void pageCount();
  void noAddressesNoPages();
  void aDeletedAddressLeavesItsLabelToTheNext();
  void tooLongTextIsShrunkThenCut();
  void theScreenShowsWhatThePaperGets();
  void envelopes_data();
  void envelopes();
  void umlautsSharpSAndEmojiAreText_data();
  void umlautsSharpSAndEmojiAreText();

 private:
  std::unique_ptr<print::PrintDocument> labels(const print::LabelSheet& sheet, int start = 1);
  QList<qint64> ids();

  QTemporaryDir m_templates;
  QString m_empty;
  // Declared before the connection, so that members destroyed in reverse order close the database
  // before its directory is removed.
  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<db::Connection> m_db;
};

void TestSheetDocuments::initTestCase() {
  // Firebird clients take the password from this variable when they are given none, so a value set
  // in the developer's shell could change how the tests log in.
  qunsetenv("ISC_PASSWORD");
  testsupport::loadClientFromBuild();
  m_empty = testsupport::emptyDatabase(m_templates.path());
}

// Runs before each data row as well, so addresses from one row cannot add to the counts of the
// next. Copying the prepared file avoids building the database again each time.
void TestSheetDocuments::init() {
  m_dir = std::make_unique<QTemporaryDir>();
  const QString path = testsupport::copyDatabase(m_empty, m_dir->filePath(u"db.fdb"_s));
  m_db = std::make_unique<db::Connection>();
  testsupport::configure(*m_db, path, false);
  m_db->Connect();
}

void TestSheetDocuments::cleanup() {
  // The order matters: the connection has to let go of the file before the directory holding it is
  // deleted.
  m_db.reset();
  m_dir.reset();
}

// The tests expect addresses on the labels in the order of their insertion, which holds as long as
// the keys ascend. Without ORDER BY the database could return the rows in another order.
QList<qint64> TestSheetDocuments::ids() {
  QList<qint64> out;
  for (const QVariantList& row : m_db->SelectRows(u"SELECT ADRESSID FROM ADRESS ORDER BY ADRESSID"_s))
    out << row.value(0).toLongLong();
  return out;
}

// The ids are read when this is called. An address inserted later is not in the document, and one
// deleted later is still in its list of ids.
std::unique_ptr<print::PrintDocument> TestSheetDocuments::labels(const print::LabelSheet& sheet, int start) {
  print::PrintJob job;
  job.layout = print::Layout::Labels;
  job.sheet = sheet;
  job.startLabel = start;
  job.senderCountry = u"Germany"_s;
  return print::makeLabelDocument(std::make_unique<print::AddressSource>(*m_db, ids()), job);
}

void TestSheetDocuments::labelsLieInsideTheirLabels_data() {
  QTest::addColumn<QString>("sheet");
  QTest::addColumn<int>("start");
  // Every preset becomes a row starting at the first label; the row added after the loop covers a
  // sheet already partly used.
  for (const print::LabelSheet& s : print::labelPresets()) QTest::newRow(qPrintable(s.name)) << s.name << 1;
  QTest::newRow("3x8-70x37 from label 20") << u"3x8-70x37"_s << 20;
}

void TestSheetDocuments::labelsLieInsideTheirLabels() {
  QFETCH(QString, sheet);
  QFETCH(int, start);
  const print::LabelSheet s = *print::findLabelSheet(sheet, print::customLabelSheet());
  const int per = s.labelsPerSheet();
  // Two more than a sheet holds, so the second page is reached even when the first starts at label
  // 1.
  const int count = per + 2;
  for (int i = 0; i < count; ++i) insertAddress(*m_db, numbered(i));
  auto document = labels(s, start);
  // The labels skipped before the start count as used, and the division rounds up. With 24 labels,
  // 26 addresses and start 20: (19 + 26 + 23) / 24 = 68 / 24 = 2 pages.
  const int pages = (start - 1 + count + per - 1) / per;
  QCOMPARE(document->pageCount(), pages);
  const QString file = m_dir->filePath(u"labels.pdf"_s);
  writeDocument(*document, file);

  const PdfText pdf = testsupport::readPdf(file);
  QCOMPARE(pdf.pages.size(), pages);
  const QSizeF paper = QPageSize(s.page).size(QPageSize::Point);
  QVERIFY(std::abs(pdf.pages[0].width() - paper.width()) < 1);
  QVERIFY(std::abs(pdf.pages[0].height() - paper.height()) < 1);

  QList<QMap<int, QList<PdfWord>>> byPage;
  for (int page = 0; page < pages; ++page) {
    byPage << wordsByLabel(pdf, page, s);
    // A failure inside the helper does not end this function, so stop here before half-filled maps
    // are compared.
    if (QTest::currentTestFailed()) return;
  }
  // Counts the labels with at least one word. Together with the check of each address below, this
  // shows that no label is printed beyond the expected ones.
  int filled = 0;
  for (const auto& page : byPage) filled += page.size();
  QCOMPARE(filled, count);
  // Each address on its own label, in order, the first at the start label.
  for (int i = 0; i < count; ++i) {
    // A 0-based position counted across the pages. With start 20 and 24 labels, address 5 gets 19
    // + 5 = 24, which is page 1, label 0.
    const int slot = start - 1 + i;
    const QString text = joinedText(byPage[slot / per].value(slot % per));
    QVERIFY2(text.contains(surnameOf(i)) && text.contains(u"34127 Kassel"_s),
             qPrintable(u"label %1: %2"_s.arg(slot).arg(text)));
    // Compares both ways: the line must be there for the Austrian addresses and absent for the
    // German ones.
    QCOMPARE(text.contains(u"ÖSTERREICH"_s), i % 3 == 0);
  }
  QVERIFY(document->cutLabels(0).isEmpty());
}

void TestSheetDocuments::pageCount_data() {
  QTest::addColumn<int>("addresses");
  QTest::addColumn<int>("start");
  QTest::addColumn<int>("pages");
  QTest::newRow("1") << 1 << 1 << 1;
  QTest::newRow("24") << 24 << 1 << 1;
  QTest::newRow("25") << 25 << 1 << 2;
  QTest::newRow("48") << 48 << 1 << 2;
  QTest::newRow("49") << 49 << 1 << 3;
  // Labels 20 to 24 are exactly five places, so five addresses end the sheet and a sixth, in the
  // next row, opens a second page.
  QTest::newRow("5 from 20") << 5 << 20 << 1;
  QTest::newRow("6 from 20") << 6 << 20 << 2;
  QTest::newRow("1 from 24") << 1 << 24 << 1;
  // Starting at 2 leaves 23 places, so the last of 24 addresses needs a second page.
  QTest::newRow("24 from 2") << 24 << 2 << 2;
  // A start before the first label is the first; one past the sheet's end
  // is its last.
  QTest::newRow("2 from 0") << 2 << 0 << 1;
  // The start is pulled back to 24: one address takes the last label and the other goes to page
  // two.
  QTest::newRow("2 from 99") << 2 << 99 << 2;
}

void TestSheetDocuments::pageCount() {
  QFETCH(int, addresses);
  QFETCH(int, start);
  QFETCH(int, pages);
  for (int i = 0; i < addresses; ++i) insertAddress(*m_db, numbered(i));
  const print::LabelSheet s = *print::findLabelSheet(u"3x8-70x37"_s, print::customLabelSheet());
  auto document = labels(s, start);
  QCOMPARE(document->pageCount(), pages);
  const QString file = m_dir->filePath(u"labels.pdf"_s);
  writeDocument(*document, file);
  const PdfText pdf = testsupport::readPdf(file);
  QCOMPARE(pdf.pages.size(), pages);
  // The last address on the last page's right label.
  const int last = qBound(1, start, 24) - 1 + addresses - 1;
  const auto onLastPage = wordsByLabel(pdf, pages - 1, s);
  QVERIFY(joinedText(onLastPage.value(last % 24)).contains(surnameOf(addresses - 1)));
  // The map is sorted by label, so its last key shows that nothing is printed after the last
  // address.
  QCOMPARE(onLastPage.lastKey(), last % 24);
}

void TestSheetDocuments::noAddressesNoPages() {
  const print::LabelSheet s = *print::findLabelSheet(u"3x8-70x37"_s, print::customLabelSheet());
  auto document = labels(s, 5);
  QCOMPARE(document->pageCount(), 0);
  QVERIFY(document->cutLabels(0).isEmpty());
  // A preview asking for a page that is not there gets a blank one.
  QImage image(200, 280, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The inner block ends the painter before the pixels are read; painting on the image must be
    // finished by then.
    QPainter painter(&image);
    document->paintPage(painter, 0);
  }
  // Looks at the middle pixel alone, as a sample that the page stayed white.
  QCOMPARE(image.pixel(100, 140), qRgb(255, 255, 255));

  print::PrintJob job;
  job.layout = print::Layout::Envelope;
  job.envelope = *print::findEnvelope(u"DL"_s);
  QCOMPARE(
      print::makeEnvelopeDocument(std::make_unique<print::AddressSource>(*m_db, ids()), job)->pageCount(), 0);
}

void TestSheetDocuments::aDeletedAddressLeavesItsLabelToTheNext() {
  for (int i = 0; i < 5; ++i) insertAddress(*m_db, numbered(i));
  const print::LabelSheet s = *print::findLabelSheet(u"2x8-105x37"_s, print::customLabelSheet());
  auto document = labels(s);
  // The document already holds five ids when this address disappears, so the gap shows only when
  // the rows are fetched for printing.
  m_db->ExecuteDirect(u"DELETE FROM ADRESS WHERE SURNAME = ?"_s, {surnameOf(1)});
  const QString file = m_dir->filePath(u"labels.pdf"_s);
  writeDocument(*document, file);
  const auto words = wordsByLabel(testsupport::readPdf(file), 0, s);
  // Four addresses fill labels 0 to 3 without a hole; the third one has moved up to label 1.
  QCOMPARE(words.keys(), (QList<int>{0, 1, 2, 3}));
  QVERIFY(joinedText(words.value(1)).contains(surnameOf(2)));
  for (const QList<PdfWord>& label : words) QVERIFY(!joinedText(label).contains(surnameOf(1)));
}

void TestSheetDocuments::tooLongTextIsShrunkThenCut() {
  // A plain address, one a little wide (smaller, but whole), one far too
  // wide and one of too many lines.
  insertAddress(*m_db, numbered(0));
  QStringList wide = numbered(1);
  wide[5] = u"Lindhof Verlag und Buchhandlung GmbH"_s;
  insertAddress(*m_db, wide);
  QStringList tooWide = numbered(2);
  // Fifty wide letters without a blank offer no place to break the line, so shrinking alone cannot
  // make them fit.
  tooWide[5] = QString(50, u'W');
  insertAddress(*m_db, tooWide);
  // Number 4 is a German address. Number 3 would be divisible by three and bring a country line of
  // its own.
  QStringList tooLong = numbered(4);
  // The line breaks in the value become lines of the block, fourteen of them besides name,
  // company, street and city.
  tooLong[7] = u"Z1\nZ2\nZ3\nZ4\nZ5\nZ6\nZ7\nZ8\nZ9\nZ10\nZ11\nZ12\nZ13\nZ14"_s;
  insertAddress(*m_db, tooLong);

  const print::LabelSheet s = *print::findLabelSheet(u"3x8-70x37"_s, print::customLabelSheet());
  auto document = labels(s);
  // Asked before anything is painted and again after writing: the answer must not depend on the
  // pages having been printed. The numbers are 0-based labels on the page.
  QCOMPARE(document->cutLabels(0), (QList<int>{2, 3}));
  const QString file = m_dir->filePath(u"labels.pdf"_s);
  writeDocument(*document, file);
  QCOMPARE(document->cutLabels(0), (QList<int>{2, 3}));
  const auto words = wordsByLabel(testsupport::readPdf(file), 0, s);
  QCOMPARE(words.size(), 4);

  // The height of a label's first word stands for its font size. For the last check, 6 * 25.4 / 72
  // mm is 6 pt, so anything above 5.4 pt passes.
  const auto heightOf = [&](int label) { return words.value(label).constFirst().box.height(); };
  QVERIFY(!joinedText(words.value(0)).contains(u"…"_s));
  QVERIFY(joinedText(words.value(1)).contains(u"Lindhof Verlag und Buchhandlung GmbH"_s));
  // Demands a height at least 3 percent smaller, so that rounding in the boxes cannot pass for
  // shrinking.
  QVERIFY2(heightOf(1) < heightOf(0) * 0.97, qPrintable(u"%1 %2"_s.arg(heightOf(1)).arg(heightOf(0))));
  // Cutting is done by line: the company ends in an ellipsis while the line with the city below
  // stays whole.
  QVERIFY(joinedText(words.value(2)).contains(u"WWW…"_s));
  QVERIFY(joinedText(words.value(2)).contains(u"34127 Kassel"_s));
  // Too many lines: the last line that has room ends in an ellipsis.
  const QString cut = joinedText(words.value(3));
  // The blank after Z1 keeps Z10 to Z14 from satisfying the search. Kassel must be missing because
  // the block's end is what gets dropped.
  QVERIFY2(cut.contains(u"…"_s) && cut.contains(u"Z1 "_s) && !cut.contains(u"Kassel"_s), qPrintable(cut));
  QVERIFY(words.value(3).last().text.endsWith(u"…"_s));
  // The smallest size, no smaller.
  QVERIFY(heightOf(3) > mmToPt(6 * 25.4 / 72) * 0.9);
}

void TestSheetDocuments::theScreenShowsWhatThePaperGets() {
  insertAddress(*m_db, numbered(0));
  insertAddress(*m_db, numbered(1));
  const print::LabelSheet s = *print::findLabelSheet(u"3x7-64x38"_s, print::customLabelSheet());
  auto document = labels(s, 5);
  // A preview's page at screen resolution.
  const double dpi = 96;
  const QSizeF paper = QPageSize(s.page).size(QPageSize::Millimeter);
  // Millimetres become pixels by way of inches: a width of 210 mm gives 210 / 25.4 * 96 = 793
  // pixels after truncation.
  QImage image(int(paper.width() / 25.4 * dpi), int(paper.height() / 25.4 * dpi), QImage::Format_RGB32);
  // The image carries its resolution in dots per metre, 96 / 0.0254 rounded to 3780. It has to
  // agree with the pixel size above, or the page would be painted at another scale than the label
  // rectangles computed below.
  image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
  image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    document->paintPage(painter, 0);
  }
  // Ink only on labels 4 and 5 (0-based), on each of them.
  const auto px = [&](const QRectF& mm) {
    return QRect(QPoint(int(mm.left() / 25.4 * dpi), int(mm.top() / 25.4 * dpi)),
                 QPoint(int(mm.right() / 25.4 * dpi), int(mm.bottom() / 25.4 * dpi)));
  };
  QList<int> inked;
  int outside = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // Pixels in the lighter half of the grey scale are passed over, so faint edges of smoothed
      // letters do not count as ink.
      if (qGray(image.pixel(x, y)) > 128) continue;
      int label = -1;
      for (int i = 0; i < s.labelsPerSheet() && label < 0; ++i)
        if (px(s.labelRect(i)).contains(x, y)) label = i;
      if (label < 0)
        ++outside;
      else if (!inked.contains(label))
        inked << label;
    }
  QCOMPARE(outside, 0);
  // Labels are noted in the order in which the scan meets their first dark pixel, which depends on
  // the text; sorting makes the comparison stable.
  std::sort(inked.begin(), inked.end());
  // Start label 5 is counted from 1, so the two addresses lie on labels 4 and 5 counted from 0.
  QCOMPARE(inked, (QList<int>{4, 5}));
}

// Every known envelope runs twice, with and without the sender line, so a new one is covered
// without a change here.
void TestSheetDocuments::envelopes_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("withSender");
  for (const print::Envelope& e : print::envelopes()) {
    QTest::newRow(qPrintable(e.name + u", sender line"_s)) << e.name << true;
    QTest::newRow(qPrintable(e.name)) << e.name << false;
  }
}

void TestSheetDocuments::envelopes() {
  QFETCH(QString, name);
  QFETCH(bool, withSender);
  const QStringList german = numbered(1);
  const QStringList swiss = {u"Frau"_s,
                             QString(),
                             u"Heike"_s,
                             QString(),
                             u"Engel"_s,
                             u"Rheintal Software"_s,
                             u"Bahnhofstrasse 8"_s,
                             u"Postfach"_s,
                             u"4051"_s,
                             u"Basel"_s,
                             u"Schweiz"_s};
  insertAddress(*m_db, german);
  insertAddress(*m_db, swiss);

  print::PrintJob job;
  job.layout = print::Layout::Envelope;
  job.envelope = *print::findEnvelope(name);
  job.senderLine = withSender;
  job.sender = u"Brisvane GmbH · Hauptstraße 1 · 10115 Berlin"_s;
  job.senderCountry = u"Deutschland"_s;
  auto document = print::makeEnvelopeDocument(std::make_unique<print::AddressSource>(*m_db, ids()), job);
  // An envelope takes one address, so the two addresses give two pages, in the order of their ids.
  QCOMPARE(document->pageCount(), 2);
  const QString file = m_dir->filePath(u"envelopes.pdf"_s);
  writeDocument(*document, file);
  const PdfText pdf = testsupport::readPdf(file);
  QCOMPARE(pdf.pages.size(), 2);

  const QRectF field = mmRectToPt(job.envelope.addressField);
  const QRectF senderLine = mmRectToPt(job.envelope.senderLine);
  const QList<QStringList> rows = {german, swiss};
  for (int page = 0; page < 2; ++page) {
    // Landscape, the envelope's size.
    QVERIFY(std::abs(pdf.pages[page].width() - mmToPt(job.envelope.size.width())) < 1);
    QVERIFY(std::abs(pdf.pages[page].height() - mmToPt(job.envelope.size.height())) < 1);
    QList<PdfWord> address;
    QList<PdfWord> sender;
    for (const PdfWord& w : pdf.wordsOn(page)) {
      // Every word must fit into one of two rectangles; the address field is asked first. QFAIL
      // leaves the test at the first word that fits neither.
      if (inside(w.box, field))
        address << w;
      else if (inside(w.box, senderLine))
        sender << w;
      else
        QFAIL(qPrintable(u"\"%1\" lies outside the address field and the sender line"_s.arg(w.text)));
    }
    // The expected text comes from addressBlock itself, so this test checks the placing and
    // completeness of the words. The wording of the block is tested elsewhere.
    exchange::AddressRecord record;
    const exchange::Column columns[] = {
        exchange::Column::Salutation,  exchange::Column::Title,       exchange::Column::Forename,
        exchange::Column::Middlename,  exchange::Column::Surname,     exchange::Column::Company,
        exchange::Column::AdressLine1, exchange::Column::AdressLine2, exchange::Column::Postcode,
        exchange::Column::City,        exchange::Column::Country};
    for (int i = 0; i < 11; ++i) record[columns[i]] = rows[page][i];
    QCOMPARE(joinedText(address), print::addressBlock(record, job.senderCountry).join(u' '));
    // With a German sender the Swiss address on page 1 must end in its country, and the German one
    // on page 0 must not.
    QCOMPARE(joinedText(address).endsWith(u"SCHWEIZ"_s), page == 1);
    if (withSender) {
      QCOMPARE(joinedText(sender), job.sender);
      double senderBottom = 0;
      double addressTop = 1e9;
      // Compares the lowest edge of the sender line with the highest edge of the address, so no
      // word of the sender may reach into the address. Starting at 1e9 lets the first word set the
      // minimum.
      for (const PdfWord& w : sender) senderBottom = qMax(senderBottom, w.box.bottom());
      for (const PdfWord& w : address) addressTop = qMin(addressTop, w.box.top());
      QVERIFY(senderBottom <= addressTop + kSlackPt);
      // Small: below the address's size.
      QVERIFY(sender.constFirst().box.height() < address.constFirst().box.height());
    } else {
      // The sender's text is still set in the job; the switch alone has to keep it off the paper.
      QVERIFY(sender.isEmpty());
    }
  }
}

void TestSheetDocuments::umlautsSharpSAndEmojiAreText_data() {
  QTest::addColumn<int>("layout");
  // The layout travels as an int, so the enum needs no meta-type declaration; the test casts it
  // back.
  QTest::newRow("labels") << int(print::Layout::Labels);
  QTest::newRow("envelope") << int(print::Layout::Envelope);
}

void TestSheetDocuments::umlautsSharpSAndEmojiAreText() {
  QFETCH(int, layout);
  // Mixes umlauts, the sharp s, two symbols from the first plane and one emoji beyond it, so that
  // text and fallback fonts meet in one address.
  insertAddress(*m_db,
                {u"Frau"_s, QString(), u"Jörg"_s, QString(), u"Weiß"_s, u"Blumen ☀ Größe ☎"_s,
                 u"Äußere Straße 5"_s, u"Emoji 🌻 außerhalb"_s, u"50667"_s, u"Köln"_s, u"Deutschland"_s});
  print::PrintJob job;
  job.layout = print::Layout(layout);
  job.sheet = *print::findLabelSheet(u"3x8-70x37"_s, print::customLabelSheet());
  job.envelope = *print::findEnvelope(u"DL"_s);
  job.senderCountry = u"Germany"_s;
  auto source = std::make_unique<print::AddressSource>(*m_db, ids());
  // The source is moved into whichever document is made. Only one branch runs, so it is moved
  // once.
  auto document = job.layout == print::Layout::Labels ? print::makeLabelDocument(std::move(source), job)
                                                      : print::makeEnvelopeDocument(std::move(source), job);
  const QString file = m_dir->filePath(u"text.pdf"_s);
  writeDocument(*document, file);
  // The words are compared whole, so a character lost or replaced within Größe or Straße fails the
  // test.
  const QStringList words = testsupport::readPdf(file).text().split(u' ');
  for (const QString& word : {u"Jörg"_s, u"Weiß"_s, u"☀"_s, u"☎"_s, u"Größe"_s, u"Äußere"_s, u"Straße"_s,
                              u"außerhalb"_s, u"Köln"_s})
    QVERIFY2(words.contains(word), qPrintable(u"%1 not in: %2"_s.arg(word, words.join(u' '))));
  const auto fonts = fontsOf(file);
  QVERIFY(!fonts.isEmpty());
  // A font that is not embedded would leave its glyphs to whatever the reader's or printer's
  // system has.
  for (const auto& [font, embedded] : fonts) QVERIFY2(embedded, qPrintable(font));
  // The emoji beyond the first 65,536 code points are painted, from the
  // fallback font, but Qt's PDF writer tells a reader the characters of the
  // first plane only, so poppler cannot read them back.
  QVERIFY(
      std::any_of(fonts.begin(), fonts.end(), [](const auto& f) { return f.first.endsWith(u"Symbola"_s); }));
  // Marks the next check as an expected failure and carries on. Should the emoji become readable,
  // QTest reports an unexpected pass, a sign that this line can go.
  QEXPECT_FAIL("", "Qt's PDF writer maps glyphs back to characters of the first plane only", Continue);
  QVERIFY(words.contains(u"🌻"_s));
}

// Painting text needs a GUI application for its fonts, so this program uses the full main and not
// the guiless one.
QTEST_MAIN(TestSheetDocuments)
#include "tst_sheetdocuments.moc"
