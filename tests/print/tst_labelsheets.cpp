/*
 * Checks the geometry of label sheets and envelopes, in millimetres. Presets are found by name and
 * must lie centred on their page, row by row; hand-filled sheets must be accepted or refused by
 * problem(). The custom sheet goes through QSettings, which initTestCase points to a temporary
 * directory before the tests use it. Qt Test runs the slots in declared order, so the test of the
 * damaged sheet clears what the saving test stored, and the lookups by name after it start without
 * a stored sheet.
 */
#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "print/envelope.h"
#include "print/labelsheet.h"

using namespace Qt::StringLiterals;
using print::LabelSheet;

namespace {

// A thousandth of a millimetre absorbs the rounding of sums such as 2 × 66 + 63.5. NaN on either
// side compares false, so it fails the check.
bool near(double a, double b) { return std::abs(a - b) < 0.001; }

// The page as a rectangle from (0, 0), in the same millimetres as labelRect(): A4 gives 210 × 297.
QRectF pageRect(const LabelSheet& s) {
  return QRectF(QPointF(0, 0), QPageSize(s.page).size(QPageSize::Millimeter));
}

}  // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row.
class TestLabelSheets : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void presets_data();
  void presets();
  void presetNamesAreShortAndDistinct();
  void problems_data();
  void problems();
  void theCustomSheetIsSaved();
  void aDamagedCustomSheetIsNamedAsSuch();
  void findsSheetsByName();
  void envelopes_data();
  void envelopes();

 private:
  // Holds the settings file for the whole run and deletes it with the test object.
  QTemporaryDir m_settings;
};

// The names and the format decide which file a plain QSettings opens, so they are set before the
// first one is made. The INI format is needed because setPath() has no effect on the native stores
// of Windows and macOS.
void TestLabelSheets::initTestCase() {
  QCoreApplication::setOrganizationName(u"BrisvaneTest"_s);
  QCoreApplication::setApplicationName(u"tst_labelsheets"_s);
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
}

void TestLabelSheets::presets_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("columns");
  QTest::addColumn<int>("rows");
  QTest::addColumn<QSizeF>("label");
  QTest::addColumn<QSizeF>("pitch");
  QTest::addColumn<QPointF>("firstCorner");
  const double in = 25.4;
  // The corner follows from centring: 8 rows of 37 mm take 296 of 297 mm, which leaves 0.5 mm
  // above and below; 3 × 70 fills the 210 mm width.
  QTest::newRow("A4 3×8") << u"3x8-70x37"_s << 3 << 8 << QSizeF(70, 37) << QSizeF(70, 37) << QPointF(0, 0.5);
  QTest::newRow("A4 3×7") << u"3x7-70x42"_s << 3 << 7 << QSizeF(70, 42.3) << QSizeF(70, 42.3)
                          << QPointF(0, 0.45);
  QTest::newRow("A4 2×8") << u"2x8-105x37"_s << 2 << 8 << QSizeF(105, 37) << QSizeF(105, 37)
                          << QPointF(0, 0.5);
  // The usual sheet of this size: 7.25 mm and 15.15 mm margins, 2.5 mm gaps.
  QTest::newRow("A4 3×7 63.5") << u"3x7-64x38"_s << 3 << 7 << QSizeF(63.5, 38.1) << QSizeF(66, 38.1)
                               << QPointF(7.25, 15.15);
  // 3/16 in at the sides, 1/2 in at top and bottom.
  QTest::newRow("Letter 3×10") << u"letter-3x10"_s << 3 << 10 << QSizeF(2.625 * in, in)
                               << QSizeF(2.75 * in, in) << QPointF(0.1875 * in, 0.5 * in);
}

// Looks the preset up by name, compares its numbers with the row, then checks that labelRect()
// places the labels accordingly.
void TestLabelSheets::presets() {
  QFETCH(QString, name);
  QFETCH(int, columns);
  QFETCH(int, rows);
  QFETCH(QSizeF, label);
  QFETCH(QSizeF, pitch);
  QFETCH(QPointF, firstCorner);
  const auto sheet = print::findLabelSheet(name, print::customLabelSheet());
  // A failed QVERIFY leaves the function, so the lines below use the result only when one was
  // found.
  QVERIFY(sheet);
  QCOMPARE(sheet->columns, columns);
  QCOMPARE(sheet->rows, rows);
  QVERIFY(near(sheet->labelSize.width(), label.width()) && near(sheet->labelSize.height(), label.height()));
  QVERIFY(near(sheet->pitch.width(), pitch.width()) && near(sheet->pitch.height(), pitch.height()));
  QVERIFY2(sheet->problem().isEmpty(), qPrintable(sheet->problem()));
  QVERIFY(!sheet->caption.isEmpty());

  const QRectF first = sheet->labelRect(0);
  QVERIFY(near(first.left(), firstCorner.x()) && near(first.top(), firstCorner.y()));
  // Centred: the margin right of the last column and below the last row
  // equal those at the left and the top.
  const QRectF last = sheet->labelRect(sheet->labelsPerSheet() - 1);
  // QRectF::right() and bottom() are the true edges, left plus width and top plus height, so the
  // differences below are the margins themselves.
  const QRectF page = pageRect(*sheet);
  QVERIFY(near(page.right() - last.right(), first.left()));
  QVERIFY(near(page.bottom() - last.bottom(), first.top()));
  // Row by row: the second label is right of the first, the one after a row
  // below it.
  QVERIFY(near(sheet->labelRect(1).left() - first.left(), pitch.width()));
  // Labels are numbered from 0, so index `columns` is the first of the second row: with 3 columns,
  // labels 0 to 2 fill the first row and 3 starts the next.
  QVERIFY(near(sheet->labelRect(columns).top() - first.top(), pitch.height()));
  QVERIFY(near(sheet->labelRect(columns).left(), first.left()));
}

// The names are typed by hand in the layout option, so they are held to lower case, no blanks and
// 12 characters. The name "custom" has to stay free for the saved sheet.
void TestLabelSheets::presetNamesAreShortAndDistinct() {
  QStringList names;
  for (const LabelSheet& s : print::labelPresets()) {
    QCOMPARE(s.name, s.name.toLower());
    QVERIFY(!s.name.contains(u' '));
    QVERIFY(s.name.size() <= 12);
    names << s.name;
  }
  QCOMPARE(names.size(), 5);
  names.removeDuplicates();
  // A duplicate among the five would leave four here.
  QCOMPARE(names.size(), 5);
  QVERIFY(!names.contains(u"custom"_s));
}

// Each refused row is meant to break one rule, with the other numbers fitting A4 where possible,
// so a check that is dropped shows up by its row name.
void TestLabelSheets::problems_data() {
  QTest::addColumn<int>("columns");
  QTest::addColumn<int>("rows");
  QTest::addColumn<QSizeF>("label");
  QTest::addColumn<QSizeF>("pitch");
  QTest::addColumn<QPointF>("margins");
  QTest::addColumn<bool>("printable");
  QTest::newRow("fits exactly") << 3 << 8 << QSizeF(70, 37) << QSizeF(70, 37) << QPointF(0, 0.5) << true;
  QTest::newRow("one column, any pitch")
      << 1 << 1 << QSizeF(100, 50) << QSizeF(0, 0) << QPointF(10, 10) << true;
  QTest::newRow("no rows") << 3 << 0 << QSizeF(70, 37) << QSizeF(70, 37) << QPointF(0, 0) << false;
  QTest::newRow("too many rows") << 3 << 5000 << QSizeF(1, 1) << QSizeF(1, 1) << QPointF(0, 0) << false;
  QTest::newRow("no width") << 3 << 8 << QSizeF(0, 37) << QSizeF(70, 37) << QPointF(0, 0) << false;
  // A pitch of 60 mm is less than the label's 70 mm. The columns still end at 2 × 60 + 70 = 190
  // mm, within the page, so the overlap is the reason to refuse.
  QTest::newRow("overlapping") << 3 << 8 << QSizeF(70, 37) << QSizeF(60, 37) << QPointF(0, 0) << false;
  // A margin of 1 mm plus 3 × 70 mm ends at 211 mm, one more than the page is wide.
  QTest::newRow("off the page") << 3 << 8 << QSizeF(70, 37) << QSizeF(70, 37) << QPointF(1, 0.5) << false;
  QTest::newRow("negative margin") << 3 << 8 << QSizeF(70, 37) << QSizeF(70, 37) << QPointF(-1, 0) << false;
  // NaN makes both `< 0` and `> 0` false, so a plain range check can let it through.
  QTest::newRow("not a number") << 3 << 8 << QSizeF(qQNaN(), 37) << QSizeF(70, 37) << QPointF(0, 0) << false;
}

void TestLabelSheets::problems() {
  QFETCH(int, columns);
  QFETCH(int, rows);
  QFETCH(QSizeF, label);
  QFETCH(QSizeF, pitch);
  QFETCH(QPointF, margins);
  QFETCH(bool, printable);
  LabelSheet s;
  s.columns = columns;
  s.rows = rows;
  s.labelSize = label;
  s.pitch = pitch;
  s.leftMargin = margins.x();
  s.topMargin = margins.y();
  // Compares just whether there is a problem; the wording of the message is left open.
  QCOMPARE(s.problem().isEmpty(), printable);
}

// Saves a sheet that fits Letter, 4 + 104.8 + 101.6 = 210.4 mm of 215.9 wide, and reads it back
// field by field. The name was not set before saving, yet comes back as "custom".
void TestLabelSheets::theCustomSheetIsSaved() {
  LabelSheet s;
  s.page = QPageSize::Letter;
  s.columns = 2;
  s.rows = 5;
  s.labelSize = QSizeF(101.6, 50.8);
  s.pitch = QSizeF(104.8, 50.8);
  s.leftMargin = 4;
  s.topMargin = 12.7;
  print::saveCustomLabelSheet(s);
  const LabelSheet back = print::customLabelSheet();
  QCOMPARE(back.name, u"custom"_s);
  QCOMPARE(back.page, QPageSize::Letter);
  QCOMPARE(back.columns, 2);
  QCOMPARE(back.rows, 5);
  QCOMPARE(back.labelSize, s.labelSize);
  QCOMPARE(back.pitch, s.pitch);
  QCOMPARE(back.leftMargin, 4.0);
  QCOMPARE(back.topMargin, 12.7);
  QVERIFY(back.problem().isEmpty());
  // Where the settings keep it.
  QCOMPARE(QSettings().value(u"print/custom/rows"_s).toInt(), 5);
  // And what --layout labels:custom takes.
  const auto found = print::findLabelSheet(u"Custom"_s, back);
  QVERIFY(found);
  QCOMPARE(found->rows, 5);
}

// Puts unusable values straight into the settings, past saveCustomLabelSheet(). Reading them must
// still give a sheet, one whose problem() says it cannot be printed.
void TestLabelSheets::aDamagedCustomSheetIsNamedAsSuch() {
  QSettings settings;
  settings.setValue(u"print/custom/columns"_s, 2000000000);
  settings.setValue(u"print/custom/rows"_s, u"many"_s);
  settings.setValue(u"print/custom/labelWidth"_s, u"nan"_s);
  settings.setValue(u"print/custom/page"_s, u"Folio 37"_s);
  settings.sync();
  const LabelSheet s = print::customLabelSheet();
  // 2000000000 fits an int, so the conversion alone would keep it; the limit has to come from
  // reading the sheet.
  QVERIFY(s.columns <= 51);
  // An unknown page name falls back to A4.
  QCOMPARE(s.page, QPageSize::A4);
  QVERIFY(!s.problem().isEmpty());
  // Removing the group takes all keys below it, so the next test finds no stored sheet.
  settings.remove(u"print"_s);
}

// Lookups ignore case and, for sheets, blanks around the name. An unknown or empty name gives no
// result instead of a default.
void TestLabelSheets::findsSheetsByName() {
  const LabelSheet custom = print::customLabelSheet();
  QVERIFY(print::findLabelSheet(u"3X8-70X37"_s, custom));
  QVERIFY(print::findLabelSheet(u" letter-3x10 "_s, custom));
  QVERIFY(!print::findLabelSheet(u"3x9-70x37"_s, custom));
  QVERIFY(!print::findLabelSheet(QString(), custom));
  QVERIFY(print::findEnvelope(u"dl"_s));
  QVERIFY(!print::findEnvelope(u"C4"_s));
}

void TestLabelSheets::envelopes_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QSizeF>("size");
  QTest::addColumn<QRectF>("window");
  // The window of a window envelope: 90 × 45 mm, 20 mm from the left; DL and
  // C6 15 mm above the bottom edge, C5 50 mm below the top edge.
  QTest::newRow("DL") << u"DL"_s << QSizeF(220, 110) << QRectF(20, 50, 90, 45);
  // The window's top is counted from the upper edge: 114 − 15 − 45 = 54 mm here, and 110 − 15 − 45
  // = 50 mm for DL.
  QTest::newRow("C6") << u"C6"_s << QSizeF(162, 114) << QRectF(20, 54, 90, 45);
  QTest::newRow("C5") << u"C5"_s << QSizeF(229, 162) << QRectF(20, 50, 90, 45);
}

void TestLabelSheets::envelopes() {
  QFETCH(QString, name);
  QFETCH(QSizeF, size);
  QFETCH(QRectF, window);
  const auto e = print::findEnvelope(name);
  QVERIFY(e);
  QCOMPARE(e->name, name);
  QCOMPARE(e->size, size);
  // contains() accepts a rectangle that touches the window's edge, so a field may use the window
  // fully.
  QVERIFY(window.contains(e->addressField));
  QVERIFY(window.contains(e->senderLine));
  // The sender's line ends above the address or just touches it; the 0.001 allows for rounding.
  QVERIFY(e->senderLine.bottom() <= e->addressField.top() + 0.001);
  // Room for six lines of 10 pt and one of 7 pt.
  QVERIFY(e->addressField.height() >= 25);
  QVERIFY(e->addressField.width() >= 80);
  // 7 pt are about 2.5 mm, so 3 mm hold the line. The six lines of 10 pt take about 21.2 mm of the
  // 25 above, the rest being line spacing.
  QVERIFY(e->senderLine.height() >= 3);
}

// Page sizes and settings need no window system, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestLabelSheets)
#include "tst_labelsheets.moc"
