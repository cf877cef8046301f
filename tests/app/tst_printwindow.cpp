/*
 * Drives the print, preview and PDF export commands of the main window through their modal dialogs
 * and checks what comes out. init() gives each test a fresh application folder, data module and
 * window, and cleanup() takes them down with the window first. A triggered command returns only
 * when its dialogs are closed, so a test puts its answers and checks into callbacks of
 * DialogAnswers, whose timer keeps firing inside the dialogs' own event loops. exportPdf() wraps
 * that for the export and returns a path, which the tests then read for pages and words.
 */
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/findcommands.h"
#include "app/mainwindowfeatures.h"
#include "app/printchoices.h"
#include "app/printcommands.h"
#include "app/printoptionsdialog.h"
#include "app/printpreviewdialog.h"
#include "app/quorinbaremainunit.h"
#include "appfolder.h"
#include "data/quorinbrmaindata.h"
#include "datamodulestart.h"
#include "db/connection.h"
#include "messagerecorder.h"
#include "pdfwords.h"
#include "print/labelsheet.h"
#include "print/printdocument.h"
#include "widgets/columnchooser.h"
#include "widgets/dbgrid.h"
#include "widgets/findbar.h"

using namespace Qt::StringLiterals;

namespace {

// Answers the modal dialogs a print command opens, as a user would: sets the
// print options with `options` and accepts them, saves under `path` in a file
// dialog, and hands the preview to `preview` before closing it.
class DialogAnswers : public QObject {
 public:
  // The answering object has to exist before the command is triggered, because control does not
  // come back to the test while a dialog is open. From then on answer() looks for a dialog every
  // 10 ms.
  explicit DialogAnswers(QString path = {}) : m_path(std::move(path)) {
    connect(&m_timer, &QTimer::timeout, this, &DialogAnswers::answer);
    m_timer.start(10);
  }
  // Runs just before the dialog is accepted. Left empty, the options go through as the dialog
  // offered them.
  std::function<void(PrintOptionsDialog&)> options;
  // Runs while the preview is open, so whatever a test wants to compare later has to be copied out
  // here.
  std::function<void(PrintPreviewDialog&)> preview;
  // A callback that never runs fails nothing by itself. These counts let a test prove that the
  // dialog really came up.
  int optionDialogs = 0;
  int fileDialogs = 0;
  int previews = 0;
  // Any other box that came up, closed so that a test fails instead of waiting.
  QStringList boxes;

 private:
  // Handles one dialog per tick. With none open, modal stays null, each cast below gives null and
  // the tick does nothing.
  void answer() {
    QWidget* modal = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // Other top-level windows, the main window among them, are passed over. If several of these
      // dialogs are visible, the last one in the list is answered.
      if (w->isVisible() && (qobject_cast<QMessageBox*>(w) || qobject_cast<QFileDialog*>(w) ||
                             qobject_cast<PrintOptionsDialog*>(w) || qobject_cast<PrintPreviewDialog*>(w)))
        modal = w;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      // The text is kept before the box closes, so that the test can show it in its failure
      // message.
      boxes << box->text();
      box->reject();
    } else if (auto* dialog = qobject_cast<PrintOptionsDialog*>(modal)) {
      ++optionDialogs;
      if (options) options(*dialog);
      dialog->accept();
    } else if (auto* preview = qobject_cast<PrintPreviewDialog*>(modal)) {
      ++previews;
      m_timer.stop();  // the checks below may spin the event loop
      // The local variable hides the member of the same name, so the callback is reached through
      // this.
      if (this->preview) this->preview(*preview);
      preview->reject();
      // Restarted only after the preview is closed, so that a later dialog of the same command is
      // answered too.
      m_timer.start(10);
    } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
      ++fileDialogs;
      const QFileInfo target(m_path);
      // Directory and file name are set separately: the name field gets only the last part of the
      // path. Where the dialog has no such field, selectFile() is given the whole path.
      files->setDirectory(target.absolutePath());
      if (auto* name = files->findChild<QLineEdit*>(u"fileNameEdit"_s))
        name->setText(target.fileName());
      else
        files->selectFile(m_path);
      // QFileDialog makes accept() protected, while it is public in QDialog. The call is virtual,
      // so the file dialog's own accept() still runs.
      static_cast<QDialog*>(files)->accept();
    }
  }

  QString m_path;
  QTimer m_timer;
};

// Finds the entry by its data and not by its position, so the order of the layouts in the box may
// change without touching the tests.
void chooseLayout(PrintOptionsDialog& dialog, print::Layout layout) {
  dialog.layoutBox()->setCurrentIndex(dialog.layoutBox()->findData(int(layout)));
}

FindCommands* findIn(TBVFormMain& window) { return window.findChild<FindCommands*>(u"FindCommands"_s); }

// Types `text` into the find bar and waits for the search to be shown.
bool findInWindow(TBVFormMain& window, const QString& text) {
  // The shortcut is sent to the grid, as it would be by someone working in the list.
  QTest::keyClick(window.DBGrid1, Qt::Key_F, Qt::ControlModifier);
  // The spy is connected before the text goes in. wait() counts only signals that arrive after it
  // is called, so the search has to end later than insert() returns; after five seconds without a
  // signal it gives false.
  QSignalSpy finished(findIn(window), &FindCommands::searchFinished);
  findIn(window)->findBar()->field()->insert(text);
  return finished.wait();
}

}  // namespace

// File → Print…, Print Preview… and Export as PDF… of the main window, on a
// real database, with the PDFs read by poppler.
class TestPrintWindow : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this once before the first test, while init() and cleanup() surround each test
  // function and each of its data rows.
  void initTestCase();
  void init();
  void cleanup();
  void fileMenuOffersPrinting();
  void commandsNeedAnOpenDatabase();
  void previewShowsThePagesOneByOne_data();
  void previewShowsThePagesOneByOne();
  void previewFramesCutLabelsOnScreenOnly();
  void previewOfAListShowsPageOneBeforeCounting();
  void foundAddressesPrintInTheOrderShown();
  void currentAddressPrintsAlone();
  void listPrintsTheGridsColumns();
  void customSheetIsCheckedAndSaved();

 private:
  // Returns the key of the new address, which is in the grid's query as well when the call is
  // done.
  qint64 insert(const QString& forename, const QString& surname, const QString& company, const QString& city);
  // Returns the path of the written PDF, or an empty string when the dialogs did not come up as
  // expected.
  QString exportPdf(const QString& name, const std::function<void(PrintOptionsDialog&)>& options);

  // Holds the seeded database, the application folders and the PDFs, and removes them all when the
  // test object goes.
  QTemporaryDir m_dir;
  QString m_seeded;
  // Numbers the application folders (app1, app2 and so on), so that no test starts on what another
  // one left.
  int m_folders = 0;
  // Declared before the window, so that it is also destroyed after it if cleanup() did not get to
  // it.
  std::unique_ptr<TQuorinBRDataModule> m_dataModule;
  std::unique_ptr<TBVFormMain> m_window;
};

void TestPrintWindow::initTestCase() {
  QStandardPaths::setTestModeEnabled(true);
  // Firebird's client can take a password from this variable, so a value in the shell could change
  // how the tests log in.
  qunsetenv("ISC_PASSWORD");
  testsupport::loadClientFromBuild();
  // Seeding is done once; each init() builds its application folder from the result.
  m_seeded = testsupport::seededDatabase(m_dir.filePath(u"seed"_s));
}

void TestPrintWindow::init() {
  // Accepted print options are saved. Without this, the scope and layout chosen in one test would
  // be preselected in the next, and currentAddressPrintsAlone() expects to find All checked.
  QSettings().clear();
  widgets::ColumnChooser::openSettings()->clear();
  const QString folder =
      testsupport::makeApplicationFolder(m_dir.filePath(u"app%1"_s.arg(++m_folders)), true, m_seeded);
  // The tests insert addresses, so the owner must be able to write to the database file.
  QFile::setPermissions(testsupport::databaseIn(folder), QFile::ReadOwner | QFile::WriteOwner);
  // The data module comes first because the window made on the next line shows its queries.
  m_dataModule = std::make_unique<TQuorinBRDataModule>(folder);
  m_window = CreateMainWindow();
  m_window->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestPrintWindow::cleanup() {
  // The window goes before the data module whose queries its grids show.
  m_window.reset();
  m_dataModule.reset();
  // Cleared here as well as in init(), so that nothing is left behind after the last test.
  QSettings().clear();
  widgets::ColumnChooser::openSettings()->clear();
}

// Street, postcode and country are the same for each address; the tests tell their addresses apart
// by the names and the city.
qint64 TestPrintWindow::insert(const QString& forename, const QString& surname, const QString& company,
                               const QString& city) {
  db::Connection& c = *m_dataModule->ZConnectionMain;
  c.ExecuteDirect(
      u"INSERT INTO ADRESS (FORENAME, SURNAME, COMPANY, ADRESSLINE1, POSTCODE, CITY, COUNTRY) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
      {forename, surname, company, u"Hauptstraße 1"_s, u"10115"_s, city, u"Deutschland"_s});
  // The highest key is the new row's as long as the keys rise and nobody else inserts in between,
  // which holds for a database that belongs to one test.
  const qint64 id = c.SelectRows(u"SELECT MAX(ADRESSID) FROM ADRESS"_s).value(0).value(0).toLongLong();
  // The row went in past the query, which shows it only after a refresh.
  m_dataModule->ZQuery1->Refresh();
  return id;
}

// Triggers the export with `options` applied in its dialog, and lets DialogAnswers save under
// `name` in the temporary directory.
QString TestPrintWindow::exportPdf(const QString& name, const std::function<void(PrintOptionsDialog&)>& options) {
  const QString path = m_dir.filePath(name);
  DialogAnswers answers(path);
  answers.options = options;
  testsupport::MessageRecorder messages;
  m_window->findChild<QAction*>(u"ExportPdfAction"_s)->trigger();
  // Exactly one dialog of each sort and no message at all counts as success; a second options
  // dialog is as wrong as none.
  if (answers.optionDialogs != 1 || answers.fileDialogs != 1 || !messages.texts().isEmpty() ||
      !answers.boxes.isEmpty()) {
    // QVERIFY returns without a value and so cannot be used in this function. The reason is logged
    // here, and the caller fails on the empty path.
    qWarning("dialogs: %d options, %d files; messages: %s", answers.optionDialogs, answers.fileDialogs,
             qPrintable((messages.texts() + answers.boxes).join(u'\n')));
    return {};
  }
  return path;
}

void TestPrintWindow::fileMenuOffersPrinting() {
  const QList<QAction*> actions = m_window->fileMenu()->actions();
  // Stays -1 if the sync entry is not in the menu, which the check after the loop catches before
  // the value is used as an index.
  qsizetype syncAt = -1;
  for (qsizetype i = 0; i < actions.size(); ++i) {
    if (actions[i]->objectName() == u"SyncMenuAction"_s) syncAt = i;
  }
  QVERIFY(syncAt >= 0);
  // After the sync, as a group of their own.
  const qsizetype exportAt = syncAt;
  // Positions are counted from the sync entry: with that at 4, separators are expected at 5 and 9,
  // and the three print commands at 6, 7 and 8.
  QVERIFY(actions.value(syncAt + 1)->isSeparator());
  QCOMPARE(actions.value(exportAt + 2)->objectName(), u"PrintAction"_s);
  QCOMPARE(actions.value(exportAt + 3)->objectName(), u"PrintPreviewAction"_s);
  QCOMPARE(actions.value(exportAt + 4)->objectName(), u"ExportPdfAction"_s);
  QVERIFY(actions.value(exportAt + 5)->isSeparator());
  // Compared with the platform's standard key for printing and not with a fixed combination.
  QCOMPARE(actions.value(exportAt + 2)->shortcut(), QKeySequence(QKeySequence::Print));
  // The mnemonics are part of the check: P, V and D differ, so each of the three entries has a
  // letter of its own.
  QCOMPARE(actions.value(exportAt + 2)->text(), u"&Print…"_s);
  QCOMPARE(actions.value(exportAt + 3)->text(), u"Print Pre&view…"_s);
  QCOMPARE(actions.value(exportAt + 4)->text(), u"Export as P&DF…"_s);
}

// The actions have to follow the connection in both directions, off when it closes and on again
// when the database is reopened, without a new window.
void TestPrintWindow::commandsNeedAnOpenDatabase() {
  const QStringList names{u"PrintAction"_s, u"PrintPreviewAction"_s, u"ExportPdfAction"_s};
  for (const QString& name : names) QVERIFY2(m_window->findChild<QAction*>(name)->isEnabled(), qPrintable(name));
  m_dataModule->ZConnectionMain->Disconnect();
  for (const QString& name : names) QVERIFY2(!m_window->findChild<QAction*>(name)->isEnabled(), qPrintable(name));
  m_window->openDatabase();
  for (const QString& name : names) QVERIFY2(m_window->findChild<QAction*>(name)->isEnabled(), qPrintable(name));
}

void TestPrintWindow::previewShowsThePagesOneByOne_data() {
  QTest::addColumn<int>("layout");
  QTest::addColumn<int>("startLabel");
  QTest::newRow("labels") << int(print::Layout::Labels) << 1;
  // Starting at label 20 leaves the first 19 places of the sheet empty, which shifts the addresses
  // and can add a page.
  QTest::newRow("labels on a used sheet") << int(print::Layout::Labels) << 20;
  QTest::newRow("envelopes") << int(print::Layout::Envelope) << 1;
}

void TestPrintWindow::previewShowsThePagesOneByOne() {
  QFETCH(int, layout);
  QFETCH(int, startLabel);
  const int addresses =
      m_dataModule->ZConnectionMain->SelectRows(u"SELECT COUNT(*) FROM ADRESS"_s).value(0).value(0).toInt();
  const print::LabelSheet sheet = print::labelPresets().first();
  // Envelopes take a page per address. Labels are the skipped places plus the addresses, divided
  // by the sheet and rounded up: if a sheet held 24, 43 addresses from label 20 would give (19 +
  // 43 + 23) / 24 = 3 pages.
  const int expected = layout == int(print::Layout::Envelope)
                           ? addresses
                           : (startLabel - 1 + addresses + sheet.labelsPerSheet() - 1) / sheet.labelsPerSheet();
  // The callback below pages forward once, so there has to be a second page.
  QVERIFY(expected >= 2);
  DialogAnswers answers;
  answers.options = [&](PrintOptionsDialog& d) {
    chooseLayout(d, print::Layout(layout));
    // Picks the same sheet that the expected page count was worked out from.
    d.sheetBox()->setCurrentIndex(d.sheetBox()->findData(sheet.name));
    d.startLabelBox()->setValue(startLabel);
  };
  // The starting values here and below cannot come from a working preview, so a callback that did
  // not run shows up in the comparisons.
  int pages = -1;
  QString firstLabel, secondLabel;
  int paintedAtFirst = -1, paintedAfterPaging = -1;
  bool imageShown = false;
  answers.preview = [&](PrintPreviewDialog& preview) {
    pages = preview.pageCount();
    preview.showPage(0);
    imageShown = !preview.shownImage().isNull();
    firstLabel = preview.pageLabel()->text();
    paintedAtFirst = preview.paintedPages();
    preview.findChild<QPushButton*>(u"NextPageButton"_s)->click();
    secondLabel = preview.pageLabel()->text();
    preview.findChild<QPushButton*>(u"PreviousPageButton"_s)->click();
    // The first page again, from the cache.
    paintedAfterPaging = preview.paintedPages();
  };
  m_window->findChild<QAction*>(u"PrintPreviewAction"_s)->trigger();
  // Checked first, since the values below mean something only if the preview was opened once.
  QCOMPARE(answers.previews, 1);
  QCOMPARE(pages, expected);
  QVERIFY(imageShown);
  QCOMPARE(firstLabel, u"Page 1 of %1"_s.arg(expected));
  QCOMPARE(secondLabel, u"Page 2 of %1"_s.arg(expected));
  // Only the pages that were in view were painted.
  QCOMPARE(paintedAtFirst, 1);
  // Page one, page two and page one again cost two paintings, not three.
  QCOMPARE(paintedAfterPaging, 2);
  QVERIFY2(answers.boxes.isEmpty(), qPrintable(answers.boxes.join(u'\n')));
}

void TestPrintWindow::previewOfAListShowsPageOneBeforeCounting() {
  db::Connection& c = *m_dataModule->ZConnectionMain;
  // Enough addresses that the first pages are laid out before the others.
  c.ExecuteDirect(
      u"EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 450) DO BEGIN "
      "INSERT INTO ADRESS (SURNAME, FORENAME, CITY) VALUES ('Nm' || :i, 'Fn' || :i, 'Berlin'); "
      "i = i + 1; END END"_s);
  const QList<qint64> ids = print::allAddressIds(c);
  QVERIFY(ids.size() >= 450);
  print::PrintJob job;
  job.layout = print::Layout::List;
  job.columns = {{u"SURNAME"_s, u"Surname"_s, 1}, {u"FORENAME"_s, u"First name"_s, 1}, {u"CITY"_s, u"City"_s, 1}};
  job.title = u"Addresses"_s;
  // This document is counted to the end only to learn the total. The preview gets a new one below,
  // as a counted document would leave it nothing to show early.
  const int expected = print::makeDocument(c, ids, job)->pageCount();
  QVERIFY(expected >= 4);

  auto document = print::makeDocument(c, ids, job);
  // The preview works on the document by reference, so the document is declared first and outlives
  // it.
  PrintPreviewDialog preview(*document, std::nullopt, m_window.get());
  // Shown without a loop of its own, so the event loop stands still between the following checks
  // and no counting step can slip in.
  preview.show();
  // What the window does on its first turn, before any counting step.
  preview.showPage(0);
  QVERIFY(!preview.shownImage().isNull());
  QVERIFY(!preview.counted());
  QVERIFY2(document->pagesKnown() < expected, qPrintable(QString::number(document->pagesKnown())));
  const QString early = preview.pageLabel()->text();
  QVERIFY2(early.startsWith(u"Page 1 of "_s) && early.endsWith(u"…"_s), qPrintable(early));
  // Paging on needs no total.
  auto* next = preview.findChild<QPushButton*>(u"NextPageButton"_s);
  QVERIFY(next->isEnabled());
  next->click();
  // Pages are numbered from 0 in the code and from 1 in the label, so index 1 reads as page 2.
  QCOMPARE(preview.currentPage(), 1);
  QVERIFY(preview.pageLabel()->text().startsWith(u"Page 2 of "_s));
  preview.findChild<QPushButton*>(u"PreviousPageButton"_s)->click();
  QCOMPARE(preview.currentPage(), 0);
  // Remembered so that the repainting after the count can be told from the paintings done so far.
  const int painted = preview.paintedPages();

  // Spins the event loop until the count is complete, and fails if that takes longer than the
  // macro's time limit.
  QTRY_VERIFY(preview.counted());
  // The total is written in the user's locale, and the ellipsis of the early label is gone.
  QCOMPARE(preview.pageLabel()->text(), u"Page 1 of %1"_s.arg(QLocale().toString(expected)));
  QCOMPARE(document->pagesKnown(), expected);
  // The page in view was painted again, now with its total.
  QVERIFY(preview.paintedPages() > painted);
  // Next stops at the last page.
  preview.showPage(expected + 5);
  // An index past the end is brought back to the last page: with 4 pages, asking for index 9 shows
  // index 3.
  QCOMPARE(preview.currentPage(), expected - 1);
  QVERIFY(!next->isEnabled());
}

void TestPrintWindow::previewFramesCutLabelsOnScreenOnly() {
  // Far wider than a label, even in the smallest type.
  const qint64 id = insert(u"Lena"_s, u"Langname"_s + u"W"_s.repeated(42), u"W"_s.repeated(50), u"Berlin"_s);
  // The find narrows the list to the one long address. An active find also preselects the found
  // addresses in the dialog, so only this label is printed.
  QVERIFY(findInWindow(*m_window, u"Langname"_s));
  QCOMPARE(m_dataModule->ZQuery1->RowCount(), 1);
  // Used for the preview and for the export, so both lay out the same label.
  const auto options = [](PrintOptionsDialog& d) {
    chooseLayout(d, print::Layout::Labels);
    d.startLabelBox()->setValue(1);
  };
  // Takes blended reds such as (200, 60, 60) too, but neither black, where red is too low, nor
  // white, where green and blue are too high.
  auto isRed = [](QRgb p) { return qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80; };
  int redOnScreen = 0;
  {
    // The block ends the life of this object and its timer before exportPdf() makes its own; two
    // of them would compete for the same dialogs.
    DialogAnswers answers;
    answers.options = options;
    answers.preview = [&](PrintPreviewDialog& preview) {
      preview.showPage(0);
      const QImage image = preview.shownImage();
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) redOnScreen += isRed(image.pixel(x, y)) ? 1 : 0;
    };
    m_window->findChild<QAction*>(u"PrintPreviewAction"_s)->trigger();
    QCOMPARE(answers.previews, 1);
  }
  // Asks for more than a few pixels, so that a stray one does not pass for a frame.
  QVERIFY2(redOnScreen > 20, qPrintable(QString::number(redOnScreen)));
  // The print has no frame: the PDF's page, rendered by poppler, holds no red.
  const QString pdf = exportPdf(u"cut.pdf"_s, options);
  QVERIFY(!pdf.isEmpty());
  QCOMPARE(testsupport::readPdf(pdf).pages.size(), 1);
  QProcess render;
  // With -singlefile no page number is added to the name, so the picture is cut.pdf-page.png. A
  // low resolution is enough to look for a colour.
  render.start(u"pdftoppm"_s, {u"-r"_s, u"40"_s, u"-png"_s, u"-singlefile"_s, pdf, pdf + u"-page"_s});
  // Also false when pdftoppm cannot be started, so a machine without it fails here.
  QVERIFY(render.waitForFinished(60000));
  QCOMPARE(render.exitCode(), 0);
  QImage printed(pdf + u"-page.png"_s);
  QVERIFY(!printed.isNull());
  int redPrinted = 0;
  for (int y = 0; y < printed.height(); ++y)
    for (int x = 0; x < printed.width(); ++x) redPrinted += isRed(printed.pixel(x, y)) ? 1 : 0;
  QCOMPARE(redPrinted, 0);
  Q_UNUSED(id);
}

void TestPrintWindow::foundAddressesPrintInTheOrderShown() {
  // Found by the city, and before the one found by the surname in key order.
  insert(u"Bernd"_s, u"Bergmann"_s, QString(), u"Quokkahausen"_s);
  insert(u"Anna"_s, u"Quokkasch"_s, QString(), u"Berlin"_s);
  // A near miss: the city begins with Qu but does not contain the search text, so this address
  // must stay out.
  insert(u"Zora"_s, u"Zebrafink"_s, QString(), u"Quakenbrück"_s);
  QVERIFY(findInWindow(*m_window, u"quokk"_s));
  QCOMPARE(m_dataModule->ZQuery1->RowCount(), 2);
  // A failed check in the callback leaves only the callback, but Qt Test still records it, so the
  // test fails even if a PDF is written.
  const QString pdf = exportPdf(u"found.pdf"_s, [](PrintOptionsDialog& d) {
    // Offered first while a find is active.
    QVERIFY(d.scopeButton(PrintChoices::Scope::Found)->isChecked());
    QCOMPARE(d.scopeButton(PrintChoices::Scope::Found)->text(),
             u"The found addresses (2), in the order shown"_s);
    // An envelope per address puts each on its own page, so the order of the addresses can be read
    // from the pages.
    chooseLayout(d, print::Layout::Envelope);
  });
  QVERIFY(!pdf.isEmpty());
  const testsupport::PdfText text = testsupport::readPdf(pdf);
  QCOMPARE(text.pages.size(), 2);
  // The surname's matches before the city's, as the grid shows them.
  QVERIFY2(text.textOn(0).contains(u"Quokkasch"_s), qPrintable(text.textOn(0)));
  QVERIFY2(text.textOn(1).contains(u"Bergmann"_s), qPrintable(text.textOn(1)));
  QVERIFY(!text.text().contains(u"Zebrafink"_s));
  // The choices are there for the next time.
  QCOMPARE(PrintChoices::load().layout, print::Layout::Envelope);
  QCOMPARE(PrintChoices::load().scope, PrintChoices::Scope::Found);
}

void TestPrintWindow::currentAddressPrintsAlone() {
  const qint64 id = insert(u"Carla"_s, u"Einzelstück"_s, QString(), u"Köln"_s);
  db::Query& q = *m_dataModule->ZQuery1;
  // Looks at the key in each row without moving the cursor, and makes the matching row the current
  // one, which is what the Current scope prints.
  for (int row = 0; row < q.RecordCount(); ++row) {
    if (q.FieldValueAt(row, m_dataModule->ZQuery1ADRESSID->Index()).toLongLong() == id) q.MoveTo(row);
  }
  QCOMPARE(q.FieldByName(u"ADRESSID"_s)->AsLargeInt(), id);
  const QString pdf = exportPdf(u"current.pdf"_s, [](PrintOptionsDialog& d) {
    // Without a find, all addresses are the default, so the single address has to be picked.
    QVERIFY(d.scopeButton(PrintChoices::Scope::All)->isChecked());
    d.scopeButton(PrintChoices::Scope::Current)->setChecked(true);
    chooseLayout(d, print::Layout::Envelope);
  });
  QVERIFY(!pdf.isEmpty());
  const testsupport::PdfText text = testsupport::readPdf(pdf);
  QCOMPARE(text.pages.size(), 1);
  QVERIFY2(text.textOn(0).contains(u"Einzelstück"_s), qPrintable(text.textOn(0)));
  QVERIFY2(text.textOn(0).contains(u"Köln"_s), qPrintable(text.textOn(0)));
}

void TestPrintWindow::listPrintsTheGridsColumns() {
  // The columns as the user arranged them: the last moved to the front, the
  // second hidden, and their widths.
  widgets::DBGrid* grid = m_window->DBGrid1;
  QHeaderView* titles = grid->horizontalHeader();
  QVERIFY(titles->count() >= 3);
  // Logical indexes are taken before anything is moved, because they stay with their column while
  // the visual positions shift.
  const int moved = titles->logicalIndex(titles->count() - 1);
  const int hidden = titles->logicalIndex(1);
  const QString movedCaption = grid->model()->headerData(moved, Qt::Horizontal).toString();
  const QString hiddenCaption = grid->model()->headerData(hidden, Qt::Horizontal).toString();
  // moveSection() takes visual positions, whereas hideSection() and resizeSection() take logical
  // indexes.
  titles->moveSection(titles->count() - 1, 0);
  titles->hideSection(hidden);
  titles->resizeSection(moved, 150);
  QList<print::ListColumn> expected;
  // Walks the titles from left to right as displayed and leaves out hidden ones, which gives the
  // list that the print should use.
  for (int visual = 0; visual < titles->count(); ++visual) {
    const int logical = titles->logicalIndex(visual);
    if (titles->isSectionHidden(logical)) continue;
    expected << print::ListColumn{grid->gridModel()->shownColumns()[logical].fieldName.toUpper(),
                                  grid->model()->headerData(logical, Qt::Horizontal).toString(),
                                  double(titles->sectionSize(logical))};
  }
  const QList<print::ListColumn> columns = AddressGridColumns(*m_window);
  QCOMPARE(columns.size(), expected.size());
  QCOMPARE(columns.first().caption, movedCaption);
  QCOMPARE(columns.first().width, 150.0);
  for (qsizetype i = 0; i < columns.size(); ++i) {
    QCOMPARE(columns[i].field, expected[i].field);
    QCOMPARE(columns[i].caption, expected[i].caption);
    QVERIFY(columns[i].caption != hiddenCaption);
  }

  insert(u"Dora"_s, u"Listenreich"_s, u"Spaltenbau GmbH"_s, u"Ulm"_s);
  QVERIFY(findInWindow(*m_window, u"Listenreich"_s));
  const QString pdf = exportPdf(u"list.pdf"_s, [](PrintOptionsDialog& d) {
    chooseLayout(d, print::Layout::List);
  });
  QVERIFY(!pdf.isEmpty());
  const testsupport::PdfText text = testsupport::readPdf(pdf);
  QCOMPARE(text.pages.size(), 1);
  // The captions are looked up as whole words of the PDF, in the order in which the reader returns
  // them.
  QStringList words;
  for (const testsupport::PdfWord& w : text.words) words << w.text;
  QVERIFY2(words.contains(u"Listenreich"_s), qPrintable(words.join(u' ')));
  // The moved column's caption heads the list, and the hidden one is left out.
  QVERIFY2(words.indexOf(movedCaption) >= 0 && words.indexOf(movedCaption) < words.indexOf(u"Listenreich"_s),
           qPrintable(words.join(u' ')));
  QVERIFY2(!words.contains(hiddenCaption), qPrintable(words.join(u' ')));
}

void TestPrintWindow::customSheetIsCheckedAndSaved() {
  PrintOptionsDialog dialog(PrintChoices::load(), std::nullopt, true, u"Print…"_s, m_window.get());
  chooseLayout(dialog, print::Layout::Labels);
  bool refusedOverlap = false;
  bool edited = false;
  int lengthBoxes = 0;
  // The custom sheet dialog is modal and blocks the click below, so this timer fills it in from
  // inside its event loop.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
    auto* sheet = qobject_cast<LabelSheetDialog*>(QApplication::activeModalWidget());
    if (!sheet) return;
    // Stopped as soon as the dialog is found, so that it is filled in only once.
    answer.stop();
    auto* buttons = sheet->findChild<QDialogButtonBox*>();
    // The boxes are addressed by position, so a new length box, or another order of creation, has
    // to be followed here.
    const QList<QDoubleSpinBox*> lengths = sheet->findChildren<QDoubleSpinBox*>();
    // Width, height, pitch across and down, left and top margin.
    lengthBoxes = int(lengths.size());
    // Closes the dialog on an unexpected number of boxes: the test then fails on the count below
    // instead of hanging or reading past the list.
    if (lengthBoxes != 6) {
      sheet->reject();
      return;
    }
    sheet->findChild<QSpinBox*>(u"ColumnsBox"_s)->setValue(2);
    sheet->findChild<QSpinBox*>(u"RowsBox"_s)->setValue(4);
    lengths[0]->setValue(90);
    lengths[1]->setValue(60);
    lengths[2]->setValue(80);  // narrower than a label
    lengths[3]->setValue(65);
    lengths[4]->setValue(10);
    lengths[5]->setValue(10);
    // Labels 90 wide at a pitch of 80 would overlap by 10. The dialog has to say so and also keep
    // OK disabled.
    refusedOverlap = !buttons->button(QDialogButtonBox::Ok)->isEnabled() &&
                     sheet->problemLabel()->text().contains(u"overlap"_s);
    // A pitch of 95 leaves a gap of 5 between the labels, so the message has to go and OK has to
    // come back.
    lengths[2]->setValue(95);
    edited = buttons->button(QDialogButtonBox::Ok)->isEnabled() && sheet->problemLabel()->text().isEmpty();
    sheet->accept();
  });
  answer.start(10);
  // Returns only after the timer's callback has closed the sheet dialog, so the flags are set by
  // the time they are checked.
  dialog.findChild<QPushButton*>(u"CustomSheetButton"_s)->click();
  QCOMPARE(lengthBoxes, 6);
  QVERIFY(refusedOverlap);
  QVERIFY(edited);
  // Saved, and chosen: the next run finds it.
  QCOMPARE(dialog.choices().sheet, u"custom"_s);
  // Two columns by four rows make 8 places to start from.
  QCOMPARE(dialog.startLabelBox()->maximum(), 8);
  const print::LabelSheet saved = print::customLabelSheet();
  QCOMPARE(saved.columns, 2);
  QCOMPARE(saved.rows, 4);
  QCOMPARE(saved.pitch, QSizeF(95, 65));
  // Labels count from 0 along the row, so index 1 is the second in the first row: its left edge is
  // the margin 10 plus the pitch 95, and its top is the margin 10.
  QCOMPARE(saved.labelRect(1), QRectF(105, 10, 90, 60));
}

QTEST_MAIN(TestPrintWindow)
#include "tst_printwindow.moc"
