/*
 * Takes the main window's import and export through previews, dialogs, progress and files, on a
 * seeded database of 43 addresses. Every test gets its own application folder, data module and
 * window, so what it imports does not reach the next. Some tests call the commands or the preview
 * directly; others trigger the menu actions, whose modal dialogs hold up the test until they are
 * closed. Timers started beforehand therefore answer from inside the dialogs' event loops.
 * Outcomes are checked in the database, in the written files and in recorders for messages and
 * error boxes.
 */
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "appfolder.h"
#include "app/application.h"
#include "datamodulestart.h"
#include "widgets/dbgrid.h"
#include "errorboxrecorder.h"
#include "exchangefiles.h"
#include "app/exchangecommands.h"
#include "widgets/findbar.h"
#include "app/findcommands.h"
#include "messagerecorder.h"
#include "app/mainwindowfeatures.h"
#include "app/quorinbaremainunit.h"
#include "data/quorinbrmaindata.h"
#include "app/translations.h"
#include "exchange/vcardreader.h"

using namespace Qt::StringLiterals;
using testsupport::fixture;
using testsupport::readWithPython;

namespace {

// Presses Cancel on the progress dialog as soon as the work lets events through.
void cancelProgressSoon(QWidget* window) {
  // A timer of 0 ms fires the first time events are processed, so call this before the command.
  // The dialog has to exist by then; if there is none, nothing is cancelled and the work runs to
  // its end.
  QTimer::singleShot(0, window, [window] {
    const auto dialogs = window->findChildren<QProgressDialog*>();
    if (!dialogs.isEmpty()) dialogs.last()->cancel();
  });
}

// Answers the modal dialogs a command opens, as a user would: takes the item
// an item choice offers and saves under `path` in a file dialog.
class DialogAnswers : public QObject {
 public:
  // Has to be created before the command that opens the dialogs, since the command blocks. The
  // timer goes on firing inside their event loops. Connecting to a member function pointer works
  // without Q_OBJECT.
  explicit DialogAnswers(QString path) : m_path(std::move(path)) {
    connect(&m_timer, &QTimer::timeout, this, &DialogAnswers::answer);
    m_timer.start(10);
  }
  // What the last item choice listed, and in chosen what it had preselected; the choice is
  // accepted unchanged.
  QStringList offered;
  QString chosen;
  // Counts answers rather than dialogs: one that stayed open after being accepted would be
  // answered again and raise the count above the expected 1.
  int fileDialogs = 0;
  // The file type a user picks in the file dialog; the dialog's own when empty.
  QString filter;
  // Any other box that came up, closed so that a test fails instead of waiting.
  QStringList boxes;

 private:
  // Handles one dialog per tick. A dialog opened by answering another is picked up by a later
  // tick.
  void answer() {
    // The dialog on top, found among the shown windows: the application's
    // idea of the active modal widget lags behind on a busy machine.
    QWidget* modal = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() &&
          (qobject_cast<QMessageBox*>(w) || qobject_cast<QInputDialog*>(w) || qobject_cast<QFileDialog*>(w)))
        modal = w;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      // The text is kept before the box is closed, so that a test can print it when it fails.
      boxes << box->text();
      box->reject();
    } else if (auto* choice = qobject_cast<QInputDialog*>(modal)) {
      offered = choice->comboBoxItems();
      chosen = choice->textValue();
      choice->accept();
    } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
      ++fileDialogs;
      if (!filter.isEmpty()) {
        // Picked from the list as a user does, so the dialog hears of it.
        auto* types = files->findChild<QComboBox*>(u"fileTypeCombo"_s);
        if (!types) qFatal("the file dialog has no list of file types");
        types->setCurrentIndex(types->findText(filter));
        // setCurrentIndex() does not emit the signals for a user's pick, so they are emitted by
        // hand. The object names looked up here belong to Qt's own file dialog, not to a native
        // one.
        emit types->activated(types->currentIndex());
        emit types->textActivated(types->currentText());
      }
      // Typed into the name field, as a user does: the dialog reads that
      // field when accepted, which its own selection may have emptied again
      // once the folder's listing arrived.
      const QFileInfo target(m_path);
      files->setDirectory(target.absolutePath());
      if (auto* name = files->findChild<QLineEdit*>(u"fileNameEdit"_s))
        name->setText(target.fileName());
      else
        files->selectFile(m_path);
      // accept() is protected in QFileDialog but public in QDialog. As it is virtual, the call
      // through the base still runs the file dialog's version.
      static_cast<QDialog*>(files)->accept();
    }
  }

  QString m_path;
  QTimer m_timer;
};

}  // namespace

// Import… and Export… of the main window, on the program's own new database.
class TestExchangeWindow : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void fileMenuOffersImportAndExport();
  void exportsTheSelectedAddresses();
  void csvPreviewShowsTheMappingAndImports();
  void vcardPreviewShowsTheCards();
  void previewStatesTheEncoding_data();
  void previewStatesTheEncoding();
  void previewShowsAtMostItsColumns();
  void foundAddressesHook();
  void exportOffersTheFoundAddresses();
  void anEmptyFindExportsNothing();
  void previewNamesTheAddressesItUpdates();
  void cancelledImportChangesNothing();
  void cancelledExportLeavesNoFile();
  void exportWritesWhatItsNameSays_data();
  void exportWritesWhatItsNameSays();
  void refusedFileIsAMessageNotARow_data();
  void refusedFileIsAMessageNotARow();
  void refusedFileNeverReachesTheErrorBox();
  void refusalFoundOnlyByTheImportIsAMessage();

 private:
  // The seeded database and the application folders lie in here and are deleted with it, after the
  // window and the module declared below.
  QTemporaryDir m_dir;
  QString m_seeded;
  // Numbers the folders app1, app2 and so on, so that no test meets the files of an earlier one.
  int m_folders = 0;
  // Declared before the window that shows its data, so it is destroyed after it.
  std::unique_ptr<TQuorinBRDataModule> m_dataModule;
  std::unique_ptr<TBVFormMain> m_window;
};

void TestExchangeWindow::initTestCase() {
  qunsetenv("ISC_PASSWORD");
  testsupport::loadClientFromBuild();
  // Seeded once for all tests; init() passes the path on when it makes each application folder.
  m_seeded = testsupport::seededDatabase(m_dir.filePath(u"seed"_s));
}

void TestExchangeWindow::init() {
  const QString folder =
      testsupport::makeApplicationFolder(m_dir.filePath(u"app%1"_s.arg(++m_folders)), true, m_seeded);
  // Several tests import into this copy, so its owner needs write access whatever permissions the
  // file arrived with.
  QFile::setPermissions(testsupport::databaseIn(folder), QFile::ReadOwner | QFile::WriteOwner);
  m_dataModule = std::make_unique<TQuorinBRDataModule>(folder);
  m_window = CreateMainWindow();
  m_window->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// The window goes first, as it works on the module's datasets.
void TestExchangeWindow::cleanup() {
  m_window.reset();
  m_dataModule.reset();
}

void TestExchangeWindow::fileMenuOffersImportAndExport() {
  const QList<QAction*> actions = m_window->fileMenu()->actions();
  // Checked before the indexing below, which needs at least three entries and one after them.
  QVERIFY(actions.size() >= 4);
  QCOMPARE(actions[0]->objectName(), u"ImportAction"_s);
  QCOMPARE(actions[1]->objectName(), u"ExportAction"_s);
  QVERIFY(actions[2]->isSeparator());
  QCOMPARE(actions.last()->text(), u"&Quit"_s);
}

void TestExchangeWindow::exportsTheSelectedAddresses() {
  // The address grid selects one row: the current one is what is selected.
  QCOMPARE(SelectedAddresses(*m_window), QList<qint64>{101});
  // Rows count from 0 and keys from 101, so row 4 is address 105.
  m_dataModule->ZQuery1->MoveTo(4);
  QCOMPARE(SelectedAddresses(*m_window), QList<qint64>{105});
  // Deliberately not in key order: the cards must come out in the order of the list.
  const QList<qint64> ids{105, 103};
  const QString path = m_dir.filePath(u"selected.vcf"_s);
  QVERIFY(ExportAddresses(*m_window, path, exchange::Format::VCard4, ids));
  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadOnly));
  exchange::VCardReader reader(f.readAll());
  QList<qint64> written;
  while (auto r = reader.next()) written << r->id.value_or(-1);
  QCOMPARE(written, ids);
}

// Runs a CSV file through the preview and on into the database. Row 0 of the table holds the boxes
// that map columns to fields, so the first record is row 1.
void TestExchangeWindow::csvPreviewShowsTheMappingAndImports() {
  ImportPreviewDialog dialog(fixture(u"outlook-de.csv"_s), m_window.get());
  QTableWidget* table = dialog.previewTable();
  QCOMPARE(table->columnCount(), 18);
  QCOMPARE(table->rowCount(), 3);  // the mapping row and two records
  QCOMPARE(table->item(1, 1)->text(), u"Käthe"_s);
  QCOMPARE(dialog.targetBox(1)->currentText(), u"Forename"_s);
  QCOMPARE(dialog.targetBox(17)->currentText(), u"Notes"_s);
  QCOMPARE(dialog.encodingBox()->currentText(), u"Windows-1252"_s);
  // The mapping names columns as people do; the notes go to the second
  // address line instead.
  dialog.targetBox(17)->setCurrentText(u"Address line 2"_s);
  dialog.setShorten(true);
  QCOMPARE(int(dialog.overlong()), int(exchange::OverlongValues::Shorten));
  // Hands the file over together with the mapping just chosen; from here on the import works on it
  // without the dialog.
  std::unique_ptr<exchange::ImportFile> file = dialog.takeFile();
  // The import reports its result in a message, so the recorder has to be in place before it
  // starts.
  testsupport::MessageRecorder report;
  const auto result = ImportAddresses(*m_window, *file, dialog.overlong());
  QVERIFY(result);
  QCOMPARE(result->addressesAdded, 2);
  QCOMPARE(report.texts().size(), 1);
  QVERIFY2(report.texts().first().startsWith(u"2 addresses added"_s), qPrintable(report.texts().first()));
  // The grid's dataset was read again and shows the new rows.
  QCOMPARE(m_dataModule->ZQuery1->RecordCount(), 45);
  // The redirected notes must arrive in the address line whole, with quotes and line break,
  // although shortening is switched on.
  const auto notes = m_dataModule->ZConnectionMain->SelectRows(
      u"SELECT ADRESSLINE2 FROM ADRESS WHERE SURNAME = ?"_s, {u"Groß"_s});
  QCOMPARE(notes.value(0).value(0).toString(), u"Mag \"Apfelstrudel\"\r\nund Kaffee"_s);
}

// Cards have no columns to map, so unlike in the CSV preview row 0 is already the first card.
void TestExchangeWindow::vcardPreviewShowsTheCards() {
  ImportPreviewDialog dialog(fixture(u"phone-3.0.vcf"_s), m_window.get());
  QTableWidget* table = dialog.previewTable();
  QCOMPARE(table->rowCount(), 2);
  QCOMPARE(table->item(0, 0)->text(), u"1"_s);
  QVERIFY(table->item(0, 1)->text().contains(u"Jürgen Müller"_s));
  QVERIFY(table->item(1, 2)->text().contains(u"Handy: +49 160 9876543"_s));
}

void TestExchangeWindow::previewStatesTheEncoding_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<QString>("note");
  // The two bytes C3 BC are ü in UTF-8. The last row of the table adds a lone E9, which is é in
  // Windows-1252 but in UTF-8 would need two more bytes after it.
  const QByteArray utf8 = "Vorname;Nachname\r\nJ\xC3\xBCrgen;M\xC3\xBCller\r\n";
  QTest::newRow("UTF-8") << utf8 << u"UTF-8"_s << u"Read as UTF-8."_s;
  QTest::newRow("UTF-8, mark") << "\xEF\xBB\xBF" + utf8 << u"UTF-8"_s
                               << u"Read as UTF-8, as its byte-order mark says."_s;
  QTest::newRow("one byte not UTF-8") << utf8 + "Ren\xE9;Ott\r\n"
                                      << u"Windows-1252"_s
                                      << u"Line 3 is not valid UTF-8, so the whole file is read as "
                                         "Windows-1252."_s;
}

void TestExchangeWindow::previewStatesTheEncoding() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, chosen);
  QFETCH(QString, note);
  ImportPreviewDialog dialog(bytes, m_window.get());
  QCOMPARE(dialog.encodingBox()->currentText(), chosen);
  QCOMPARE(dialog.encodingNote()->text(), note);
  // Chosen by hand, the note says so.
  dialog.encodingBox()->setCurrentText(u"UTF-8"_s == chosen ? u"Windows-1252"_s : u"UTF-8"_s);
  // The line above picks whichever encoding is not selected yet; setting the current one again
  // would change nothing and leave the old note.
  QVERIFY2(dialog.encodingNote()->text().endsWith(u", as chosen."_s),
           qPrintable(dialog.encodingNote()->text()));
}

void TestExchangeWindow::previewShowsAtMostItsColumns() {
  // A header of thousands of columns gets a preview of the first few, not a
  // choice box for each.
  QByteArray bytes = "First Name,Last Name";
  // With the two named columns this makes 5002.
  for (int i = 0; i < 5000; ++i) bytes += ",a";
  bytes += "\r\nJana,Ott\r\n";
  ImportPreviewDialog dialog(bytes, m_window.get());
  QCOMPARE(dialog.previewTable()->columnCount(), ImportPreviewDialog::kMaxPreviewColumns);
  // One box for each previewed column and two more in the dialog, the encoding among them. Columns
  // beyond the limit cost no widgets.
  QCOMPARE(dialog.findChildren<QComboBox*>().size(), ImportPreviewDialog::kMaxPreviewColumns + 2);
  QCOMPARE(dialog.targetBox(1)->currentText(), u"Surname"_s);
  QVERIFY(!dialog.findChild<QLabel*>(u"ColumnsNote"_s)->isHidden());
  QVERIFY(dialog.findChild<QLabel*>(u"ColumnsNote"_s)->text().contains(u"5002 columns"_s));
  // The limit applies to the preview alone; the file handed to the import keeps all its columns.
  QCOMPARE(dialog.takeFile()->header().size(), 5002);
}

void TestExchangeWindow::foundAddressesHook() {
  // What the find feature hands over is exported as given.
  const auto foundAddresses = [] { return std::optional<QList<qint64>>(QList<qint64>{110, 102}); };
  QCOMPARE(foundAddresses()->size(), 2);
  const QString path = m_dir.filePath(u"found.csv"_s);
  QVERIFY(ExportAddresses(*m_window, path, exchange::Format::Csv, *foundAddresses()));
  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadOnly));
  // Each address is written with one UID, so this counts addresses; their order is not looked at
  // here.
  QCOMPARE(f.readAll().count("urn:uuid:"), 2);
}

namespace {

// Null if the window has no such child; the callers use the result unchecked.
FindCommands* findIn(TBVFormMain& window) { return window.findChild<FindCommands*>(u"FindCommands"_s); }

// Types `text` into the find bar and waits for the search to be shown.
bool findInWindow(TBVFormMain& window, const QString& text) {
  QTest::keyClick(window.DBGrid1, Qt::Key_F, Qt::ControlModifier);
  // The spy is set up before the text goes in. Its wait() counts signals that arrive while it
  // waits, so this relies on the search finishing later, through the event loop.
  QSignalSpy finished(findIn(window), &FindCommands::searchFinished);
  findIn(window)->findBar()->field()->insert(text);
  return finished.wait();
}

}  // namespace

void TestExchangeWindow::exportOffersTheFoundAddresses() {
  // Every address that starts with "S" somewhere, more than a first screen
  // of the grid would need to hold.
  QVERIFY(findInWindow(*m_window, u"s"_s));
  // Counts the matches with a query of its own, so that the find is not checked against itself:
  // five address columns or any contact, ignoring case and accents.
  const auto expected = m_dataModule->ZConnectionMain->SelectRows(
      u"SELECT COUNT(*) FROM ADRESS a WHERE SURNAME COLLATE UNICODE_CI_AI STARTING WITH 's' OR "
      "FORENAME COLLATE UNICODE_CI_AI STARTING WITH 's' OR COMPANY COLLATE UNICODE_CI_AI STARTING WITH 's' "
      "OR "
      "CITY COLLATE UNICODE_CI_AI STARTING WITH 's' OR POSTCODE COLLATE UNICODE_CI_AI STARTING WITH 's' OR "
      "EXISTS (SELECT 1 FROM CONTACT c WHERE c.ADRESSID = a.ADRESSID AND "
      "c.CONTENT1 COLLATE UNICODE_CI_AI STARTING WITH 's')"_s);
  const int found = expected.value(0).value(0).toInt();
  // With none or all 43 found, the export of the found addresses could not be told from an empty
  // or a complete one.
  QVERIFY(found > 0 && found < 43);
  const QString path = m_dir.filePath(u"found-window.vcf"_s);
  // Needed before trigger(), which does not return until the dialogs are answered.
  DialogAnswers answers(path);
  testsupport::MessageRecorder messages;
  m_window->findChild<QAction*>(u"ExportAction"_s)->trigger();
  // Offered, and offered first, while the find is active.
  QCOMPARE(answers.chosen, u"Found addresses (%1)"_s.arg(found));
  QVERIFY(answers.offered.contains(u"All addresses"_s));
  QCOMPARE(answers.fileDialogs, 1);
  QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u'\n')));
  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadOnly));
  exchange::VCardReader reader(f.readAll());
  QList<qint64> written;
  while (auto r = reader.next()) written << r->id.value_or(-1);
  // In the order the grid shows them.
  QList<qint64> shown;
  // Together with the comparisons below, this also shows that the dataset holds all the found rows
  // by now, not just a first screenful.
  for (int row = 0; row < m_dataModule->ZQuery1->RowCount(); ++row)
    shown << m_dataModule->ZQuery1->FieldValueAt(row, m_dataModule->ZQuery1ADRESSID->Index()).toLongLong();
  QCOMPARE(written.size(), found);
  QCOMPARE(written, shown);
}

// An active find without hits is still a choice, "Found addresses (0)". It must end in one
// message, before a file name is asked for, and must not fall back to all addresses.
void TestExchangeWindow::anEmptyFindExportsNothing() {
  QVERIFY(findInWindow(*m_window, u"zzqx"_s));
  QCOMPARE(m_dataModule->ZQuery1->RowCount(), 0);
  const QString path = m_dir.filePath(u"nothing-found.vcf"_s);
  DialogAnswers answers(path);
  testsupport::MessageRecorder messages;
  m_window->findChild<QAction*>(u"ExportAction"_s)->trigger();
  QCOMPARE(answers.chosen, u"Found addresses (0)"_s);
  // Said so, and no file asked for or written.
  QCOMPARE(answers.fileDialogs, 0);
  QCOMPARE(messages.texts().size(), 1);
  QVERIFY2(messages.texts().first().contains(u"nothing to export"_s), qPrintable(messages.texts().first()));
  QVERIFY(!QFile::exists(path));
  // Without a find, every address is offered as before.
  QTest::keyClick(findIn(*m_window)->findBar()->field(), Qt::Key_Escape);
  // Escape ends the find, but the full list may take a moment to return, hence the waiting
  // comparison.
  QTRY_COMPARE(m_dataModule->ZQuery1->RowCount() > 0, true);
  // Without a find there is no value at all, which is not the same as an empty list of found
  // addresses.
  QVERIFY(!findIn(*m_window)->foundAddresses());
}

// Checks that the preview foretells what the import then does. The file has one row with the UID
// of address 103 and one with an empty UID, so one address is updated and one added.
void TestExchangeWindow::previewNamesTheAddressesItUpdates() {
  db::Connection& c = *m_dataModule->ZConnectionMain;
  // UIDs are built from the database's own identifier and the key. With another origin the row
  // would not be recognised as address 103.
  const QString origin = exchange::uidOrigin(
      c.SelectRows(u"SELECT DATABASE_UUID FROM BRISVANE_DATABASE"_s).value(0).value(0).toString());
  QVERIFY(!origin.isEmpty());
  const QList<QVariant> before =
      c.SelectRows(u"SELECT FORENAME, SURNAME, COMPANY, CITY FROM ADRESS WHERE ADRESSID = 103"_s).value(0);
  // An export cut down to three columns: one address changed, one new.
  const QByteArray csv = "UID,First Name,Last Name\r\n" + exchange::uidOf(origin, 103).toUtf8() +
                         ",Neu,Neumann\r\n,Nora,Neu\r\n";
  ImportPreviewDialog dialog(csv, m_window.get());
  QVERIFY(dialog.checked());
  QCOMPARE(dialog.checked()->addressesUpdated, 1);
  QCOMPARE(dialog.checked()->addressesAdded, 1);
  QVERIFY2(
      dialog.updatesLabel()->text().contains(
          u"Addresses the import adds: 1. Existing addresses it updates, only in the columns the file holds: 1"_s),
      qPrintable(dialog.updatesLabel()->text()));
  // The list holds the updated addresses, not the added one.
  QCOMPARE(dialog.updatesList()->count(), 1);
  const QString named = dialog.updatesList()->item(0)->text();
  // Named as stored now, by key, and where the file has it.
  QVERIFY2(named.contains(before.value(1).toString()) && named.contains(u"(key 103)"_s) &&
               named.contains(u"line 2 (Neu Neumann)"_s),
           qPrintable(named));
  // Nothing was written by the preview.
  QCOMPARE(
      c.SelectRows(u"SELECT FORENAME, SURNAME, COMPANY, CITY FROM ADRESS WHERE ADRESSID = 103"_s).value(0),
      before);
  // Without the UID column nothing is updated.
  dialog.targetBox(0)->setCurrentText(u"(ignore)"_s);
  // A changed mapping has the file checked again: without UIDs the row for 103 no longer points to
  // a stored address. Choosing UID again must bring the update back.
  QCOMPARE(dialog.checked()->addressesUpdated, 0);
  QCOMPARE(dialog.updatesList()->count(), 0);
  dialog.targetBox(0)->setCurrentText(u"UID"_s);
  QCOMPARE(dialog.checked()->addressesUpdated, 1);

  std::unique_ptr<exchange::ImportFile> file = dialog.takeFile();
  testsupport::MessageRecorder report;
  const auto result = ImportAddresses(*m_window, *file, dialog.overlong());
  QVERIFY(result);
  QCOMPARE(result->addressesUpdated, 1);
  QVERIFY2(report.texts().value(0).contains(u"1 address added, 1 updated"_s),
           qPrintable(report.texts().value(0)));
  const QList<QVariant> after =
      c.SelectRows(u"SELECT FORENAME, SURNAME, COMPANY, CITY FROM ADRESS WHERE ADRESSID = 103"_s).value(0);
  QCOMPARE(after.value(0).toString(), u"Neu"_s);
  QCOMPARE(after.value(1).toString(), u"Neumann"_s);
  // What the file does not hold stays.
  QCOMPARE(after.value(2), before.value(2));
  // Company and city are not in the file, and a missing column must not be taken for an empty
  // value.
  QCOMPARE(after.value(3), before.value(3));
}

void TestExchangeWindow::cancelledImportChangesNothing() {
  QByteArray cards;
  // Enough cards that the import lets events through before it is done; with a handful it could
  // finish before the cancel arrives.
  for (int i = 0; i < 1000; ++i)
    cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Name" + QByteArray::number(i) + ";Vor;;;\r\nEND:VCARD\r\n";
  exchange::ImportFile file(cards);
  cancelProgressSoon(m_window.get());
  testsupport::MessageRecorder report;
  // A cancelled import returns no result and reports nothing. The count below must still be the
  // seeded 43, so cards already read are not kept either.
  QVERIFY(!ImportAddresses(*m_window, file, exchange::OverlongValues::Skip));
  QVERIFY(report.texts().isEmpty());
  QCOMPARE(
      m_dataModule->ZConnectionMain->SelectRows(u"SELECT COUNT(*) FROM ADRESS"_s).value(0).value(0).toInt(),
      43);
}

void TestExchangeWindow::cancelledExportLeavesNoFile() {
  QList<qint64> ids;
  // Repeats the keys 101 to 143: i = 42 gives 143 and i = 43 gives 101 again. That makes the
  // export long enough to be cancelled midway.
  for (int i = 0; i < 600; ++i) ids << 101 + i % 43;
  const QString path = m_dir.filePath(u"cancelled.vcf"_s);
  cancelProgressSoon(m_window.get());
  QVERIFY(!ExportAddresses(*m_window, path, exchange::Format::VCard4, ids));
  // What was written up to the cancel must not stay behind as a cut-off file.
  QVERIFY(!QFile::exists(path));
}

void TestExchangeWindow::exportWritesWhatItsNameSays_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("written");
  QTest::addColumn<QString>("format");
  const QString vcard4 = u"vCard 4.0 (*.vcf)"_s;
  const QString vcard3 = u"vCard 3.0 (*.vcf)"_s;
  const QString csv = u"CSV, UTF-8 (*.csv)"_s;
  // The typed ending wins over the filter, as on the command line.
  QTest::newRow("vCard filter, .csv typed")
      << vcard4 << u"export-typed.csv"_s << u"export-typed.csv"_s << u"CSV"_s;
  // The ending is recognised whatever its case, and the name is kept as typed.
  QTest::newRow("vCard 3.0 filter, .CSV typed") << vcard3 << u"LISTE.CSV"_s << u"LISTE.CSV"_s << u"CSV"_s;
  // A typed .vcf overrules the CSV filter but does not tell the version, so 4.0 is taken.
  QTest::newRow("CSV filter, .vcf typed") << csv << u"typed.vcf"_s << u"typed.vcf"_s << u"vCard 4.0"_s;
  // Both vCard filters use .vcf, so here the filter still decides the version.
  QTest::newRow("vCard 3.0 filter, .vcf typed") << vcard3 << u"drei.vcf"_s << u"drei.vcf"_s << u"vCard 3.0"_s;
  // Without an ending, the filter's is added.
  QTest::newRow("CSV filter, no ending") << csv << u"plain"_s << u"plain.csv"_s << u"CSV"_s;
  QTest::newRow("vCard 3.0 filter, no ending") << vcard3 << u"plain"_s << u"plain.vcf"_s << u"vCard 3.0"_s;
  // An empty filter tells DialogAnswers to leave the list of types alone, which tests the dialog's
  // preselected one.
  QTest::newRow("dialog's own filter, no ending")
      << QString() << u"plain"_s << u"plain.vcf"_s << u"vCard 4.0"_s;
}

void TestExchangeWindow::exportWritesWhatItsNameSays() {
  QFETCH(QString, filter);
  QFETCH(QString, typed);
  QFETCH(QString, written);
  QFETCH(QString, format);
  // A folder for each row, so that the listing below shows exactly what this export wrote,
  // including a second file under a wrong name.
  QTemporaryDir folder(m_dir.filePath(u"export-XXXXXX"_s));
  DialogAnswers answers(folder.filePath(typed));
  answers.filter = filter;
  testsupport::MessageRecorder messages;
  m_window->findChild<QAction*>(u"ExportAction"_s)->trigger();
  // No box may come up on the way. DialogAnswers closes and records any, so the failure shows its
  // text instead of hanging.
  QVERIFY2(answers.boxes.isEmpty(), qPrintable(answers.boxes.join(u'\n')));
  QCOMPARE(answers.fileDialogs, 1);
  QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u'\n')));
  // One file, under the name the status bar gives, with the format it names.
  QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{written});
  const QString path = folder.filePath(written);
  QCOMPARE(m_window->statusBar()->currentMessage(), u"43 addresses written to %1 as %2."_s.arg(path, format));
  if (format == u"CSV"_s) {
    // The file is read by a separate Python script, so an error shared by the program's own writer
    // and reader would not go unnoticed.
    const QJsonArray rows = readWithPython(u"readcsv.py"_s, path);
    QCOMPARE(rows.size(), 44);  // the header and every address
    QVERIFY(rows.first().toArray().contains(u"UID"_s));
  } else {
    const QJsonArray cards = readWithPython(u"readvcards.py"_s, path);
    QCOMPARE(cards.size(), 43);
    // Drops the six characters "vCard " from the format: "vCard 4.0" becomes "4.0", as in the
    // card's version.
    for (const QJsonValue& card : cards) QCOMPARE(card[u"version"_s].toString(), format.mid(6));
  }
}

void TestExchangeWindow::refusedFileIsAMessageNotARow_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("message");
  QTest::addColumn<int>("rows");  // the preview's rows before the refused line
  const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Schmidt;Anna;;;\r\nEND:VCARD\r\n";
  QTest::newRow("vCard, binary on line 7")
      << card + "BEGIN:VCARD\r\nVERSION:3.0\r\n N\x01\x02\x03\x89PNG\r\nEND:VCARD\r\n"
      << u"Line 7: not text: the file holds binary data"_s << 1;
  // A card without an end is reported at the line where it begins, not at the end of the file. The
  // complete card before it stays in the preview.
  QTest::newRow("vCard without END") << card + "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ott;Jana;;;\r\n"
                                     << u"Line 5: the card that begins here has no END:VCARD"_s << 1;
  QTest::newRow("CSV, quote never closed")
      << QByteArray("First Name,Last Name\r\nAnna,Schmidt\r\n\"Bernd,Meier\r\nCarla,Vogel\r\n")
      << u"Line 3: a quoted field is never closed"_s << 0;
  QTest::newRow("CSV, header never closed") << QByteArray("\"First Name,Last Name\r\nAnna,Schmidt\r\n")
                                            << u"Line 1: a quoted field is never closed"_s << 0;
}

void TestExchangeWindow::refusedFileIsAMessageNotARow() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, message);
  QFETCH(int, rows);
  ImportPreviewDialog dialog(bytes, m_window.get());
  // A refused file has a visible reason, no way to import it and no check result, all at the same
  // time.
  QVERIFY(dialog.refused());
  QVERIFY(!dialog.refusalLabel()->isHidden());
  QVERIFY2(dialog.refusalLabel()->text().endsWith(message), qPrintable(dialog.refusalLabel()->text()));
  QVERIFY(!dialog.importButton()->isEnabled());
  QVERIFY(!dialog.checked());
  // No row of the preview carries the refusal.
  QTableWidget* table = dialog.previewTable();
  // CSV previews with a header have the row of mapping boxes, card previews do not. It is taken
  // off so that the records alone are counted.
  const int mappingRow = dialog.targetBox(0) ? 1 : 0;
  QCOMPARE(table->rowCount() - mappingRow, rows);
  // Cells without an item, such as those that may hold a box instead, are passed over.
  for (int r = 0; r < table->rowCount(); ++r)
    for (int c = 0; c < table->columnCount(); ++c)
      QVERIFY(!table->item(r, c) || !table->item(r, c)->text().contains(u"Line "_s));
  // Neither the button nor Enter imports it.
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QTest::mouseClick(dialog.importButton(), Qt::LeftButton);
  QTest::keyClick(&dialog, Qt::Key_Return);
  // Rejected is also the result of a dialog that was not closed yet, so this rules out acceptance,
  // and the next check shows that the dialog is still open.
  QCOMPARE(dialog.result(), int(QDialog::Rejected));
  QVERIFY(dialog.isVisible());
}

void TestExchangeWindow::refusedFileNeverReachesTheErrorBox() {
  // The whole way through the File menu: the preview says why, Import stays
  // off, and the dialog is left with Cancel.
  const QString path = m_dir.filePath(u"refused.vcf"_s);
  {
    // The block closes the file, and so writes it out, before the import opens it.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(fixture(u"junk.vcf"_s));
  }
  // Answers the file dialog. The preview is none of the three kinds it knows, so the second timer
  // below deals with that.
  DialogAnswers answers(path);
  QStringList seen;
  QTimer look;
  look.callOnTimeout([&] {
    auto* preview = qobject_cast<ImportPreviewDialog*>(QApplication::activeModalWidget());
    if (!preview) return;
    seen << preview->refusalLabel()->text();
    // The click must have no effect. Rejecting the preview afterwards lets trigger() return, and
    // as the preview is then gone, seen gets just one entry.
    QTest::mouseClick(preview->importButton(), Qt::LeftButton);
    if (preview->isVisible()) preview->reject();
  });
  look.start(20);
  testsupport::MessageRecorder messages;
  testsupport::ErrorBoxRecorder errorBox;
  m_window->findChild<QAction*>(u"ImportAction"_s)->trigger();
  // Lets anything still queued run, so that a late error box would be recorded before the checks.
  QCoreApplication::processEvents();
  QCOMPARE(answers.fileDialogs, 1);
  QCOMPARE(seen.size(), 1);
  QVERIFY2(seen.first().contains(u"Line 4: not text"_s), qPrintable(seen.first()));
  QCOMPARE(errorBox.texts, QStringList());
  QVERIFY(messages.texts().isEmpty());
  QCOMPARE(
      m_dataModule->ZConnectionMain->SelectRows(u"SELECT COUNT(*) FROM ADRESS"_s).value(0).value(0).toInt(),
      43);
}

void TestExchangeWindow::refusalFoundOnlyByTheImportIsAMessage() {
  // The check of a long file is cancelled before it reaches the refused line;
  // the import then finds it, changes nothing and says so in a message.
  QByteArray cards;
  for (int i = 0; i < 1000; ++i)
    cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Name" + QByteArray::number(i) + ";Vor;;;\r\nEND:VCARD\r\n";
  cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ott;Jana;;;\r\n\x01\x02\r\nEND:VCARD\r\n";
  const QString path = m_dir.filePath(u"refused-late.vcf"_s);
  {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(cards);
  }
  DialogAnswers answers(path);
  // The timer fires many times, so the two flags keep the order: first cancel the check, then
  // press Import once.
  bool checkCancelled = false;
  bool importPressed = false;
  QTimer look;
  look.callOnTimeout([&] {
    for (auto* p : m_window->findChildren<QProgressDialog*>()) {
      // Only the progress of the check is cancelled, told by its label; the import's own progress
      // must run on to the bad line.
      if (!checkCancelled && p->labelText().startsWith(u"Checking"_s)) {
        p->cancel();
        checkCancelled = true;
      }
    }
    auto* preview = qobject_cast<ImportPreviewDialog*>(QApplication::activeModalWidget());
    if (!preview || importPressed || !checkCancelled) return;
    // Set before the click, so that a tick during or after it does not press the button again.
    importPressed = true;
    // The check was cut short before the bad line, so the preview knows of no refusal and lets the
    // file through. A failure here leaves only the lambda, but still counts against the test.
    QVERIFY(!preview->refused());
    QVERIFY(preview->importButton()->isEnabled());
    QTest::mouseClick(preview->importButton(), Qt::LeftButton);
  });
  look.start(10);
  testsupport::MessageRecorder messages;
  testsupport::ErrorBoxRecorder errorBox;
  m_window->findChild<QAction*>(u"ImportAction"_s)->trigger();
  QCoreApplication::processEvents();
  QVERIFY(checkCancelled);
  QVERIFY(importPressed);
  QCOMPARE(errorBox.texts, QStringList());
  QCOMPARE(messages.texts().size(), 1);
  QVERIFY2(messages.texts().first().contains(u"nothing was changed"_s) &&
               messages.texts().first().contains(u"Line 4004: not text"_s),
           qPrintable(messages.texts().first()));
  // The cards before the bad line were sound, but none of them may remain.
  QCOMPARE(
      m_dataModule->ZConnectionMain->SelectRows(u"SELECT COUNT(*) FROM ADRESS"_s).value(0).value(0).toInt(),
      43);
}

// Written out instead of using a test macro because the program's own Application class and its
// translations are needed. Both live until the tests are over, and the number of failures becomes
// the exit code.
int main(int argc, char** argv) {
  Application app(argc, argv);
  // As the program starts: counted texts read "1 address", not "1 addresses".
  const Translations translations(QLocale::system());
  TestExchangeWindow test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_exchangewindow.moc"
