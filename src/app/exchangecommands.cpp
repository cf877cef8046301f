/*
 * Puts the import and export of addresses into the File menu. An export settles which addresses,
 * which path and which format, then writes the file in steps that can be cancelled. An import
 * opens a file, hands it to the preview dialog, takes it back once the dialog is accepted and runs
 * it against the database. The dialog runs the same import job in a checking mode after each
 * change of its settings, so the mapping it keeps in its file object is the one the import uses
 * later. Long work is cut into steps with event processing between them, so that Cancel can be
 * noticed.
 */
#include "app/exchangecommands.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "widgets/dbgrid.h"
#include "widgets/exceptionrelay.h"
#include "exchange/formaterror.h"
#include "exchange/importjob.h"
#include "app/addressfind.h"
#include "app/featurehost.h"
#include "data/quorinbrmaindata.h"

using namespace Qt::StringLiterals;

namespace {

// The amount handed to each step() of an export, import or check. Progress and Cancel are looked
// at only between steps, so a larger value makes Cancel react later.
constexpr int kChunk = 200;
// The CSV table is one row taller than this, as its first row holds the target boxes.
constexpr int kPreviewRows = 8;
constexpr int kReportLines = 30;
// Each listed update costs a SELECT of its own, so the cap also limits the queries after a check.
constexpr int kListedUpdates = 50;

// Connect() comes before the reference is handed out, so callers can start on the database at
// once.
db::Connection& connectionOf(TQuorinBRDataModule& data) {
  data.ZConnectionMain->Connect();
  return *data.ZConnectionMain;
}

// The range is 0 to 1000, so callers pass thousandths of the work done. The callers own the dialog
// through a unique_ptr, which removes it on every way out of their loops, exceptions included.
QProgressDialog* progressDialog(QWidget* parent, const QString& label) {
  auto* p =
      new QProgressDialog(label, QCoreApplication::translate("ExchangeCommands", "Cancel"), 0, 1000, parent);
  p->setWindowModality(Qt::WindowModal);
  p->setMinimumDuration(300);
  // With the automatic close and reset on, the dialog would reset itself on reaching 1000,
  // although the caller's loop may still be running.
  p->setAutoClose(false);
  p->setAutoReset(false);
  p->setValue(0);
  return p;
}

// Empty fields are left out, so no double blanks arise: forename "Ann", no surname, no company and
// city "Bonn" give "Ann Bonn". A record with none of the four gives an empty text.
QString describe(const exchange::AddressRecord& r) {
  QStringList parts;
  for (exchange::Column c : {exchange::Column::Forename, exchange::Column::Surname, exchange::Column::Company,
                             exchange::Column::City})
    if (!r.text(c).isEmpty()) parts << r.text(c);
  return parts.join(u' ');
}

// Asks for scope, path and format in turn and leaves without a trace when a question is cancelled.
// The ids stay unset for all addresses, which ExportAddresses takes as no restriction.
void exportCommand(FeatureHost& host) {
  enum Scope { All, Selected, Found };
  // captions and scopes run in parallel: the entry at one index of captions belongs to the same
  // index of scopes. Add to both or to neither.
  QStringList captions{QCoreApplication::translate("ExchangeCommands", "All addresses")};
  QList<Scope> scopes{All};
  const QList<qint64> selected = SelectedAddresses(host);
  if (!selected.isEmpty()) {
    captions
        << QCoreApplication::translate("ExchangeCommands", "Selected addresses (%1)").arg(selected.size());
    scopes << Selected;
  }
  // Unset means that no find is offered or active. A set but empty list is a find without hits,
  // which is still offered and then ends in the message below.
  std::optional<QList<qint64>> found;
  if (AddressFind* find = host.offered<AddressFind>()) found = find->foundAddresses();
  if (found) {
    captions << QCoreApplication::translate("ExchangeCommands", "Found addresses (%1)").arg(found->size());
    scopes << Found;
  }
  bool ok = true;
  // While a find is active, what it found is what the user looks at.
  const int offered = found ? int(scopes.indexOf(Found)) : 0;
  // With "All addresses" as the only choice there is nothing to ask, and ok keeps its initial
  // true.
  const QString caption =
      captions.size() == 1
          ? captions.first()
          : QInputDialog::getItem(host.widget(), QCoreApplication::translate("ExchangeCommands", "Export"),
                                  QCoreApplication::translate("ExchangeCommands", "Export which addresses?"),
                                  captions, offered, false, &ok);
  if (!ok) return;
  // The input dialog returns the text, not the index, so the scope is found again by the caption's
  // position.
  const Scope scope = scopes.value(captions.indexOf(caption), All);
  std::optional<QList<qint64>> ids;
  if (scope == Selected) ids = selected;
  if (scope == Found) ids = *found;
  if (ids && ids->isEmpty()) {
    // An empty choice exports nothing; it never stands for every address.
    host.showMessage(QCoreApplication::translate("ExchangeCommands",
                                                 "No address was found, so there is nothing to export."));
    return;
  }
  const QString vcard4 = QCoreApplication::translate("ExchangeCommands", "vCard 4.0 (*.vcf)");
  const QString vcard3 = QCoreApplication::translate("ExchangeCommands", "vCard 3.0 (*.vcf)");
  const QString csv = QCoreApplication::translate("ExchangeCommands", "CSV, UTF-8 (*.csv)");
  QFileDialog dialog(host.widget(), QCoreApplication::translate("ExchangeCommands", "Export addresses"));
  dialog.setObjectName(u"ExportFileDialog"_s);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({vcard4, vcard3, csv});
  dialog.selectNameFilter(vcard4);
  // A name without an ending gets the filter's, before the dialog asks
  // whether to replace a file of that name.
  dialog.setDefaultSuffix(u"vcf"_s);
  // The suffix must follow the filter while the dialog is open, because the question about
  // replacing a file is asked inside exec().
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, csv](const QString& chosen) {
    dialog.setDefaultSuffix(chosen == csv ? u"csv"_s : u"vcf"_s);
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  const QString filter = dialog.selectedNameFilter();
  // The filters are compared as translated texts, so the very strings given to setNameFilters have
  // to be used here.
  exchange::Format format = filter == csv      ? exchange::Format::Csv
                            : filter == vcard3 ? exchange::Format::VCard3
                                               : exchange::Format::VCard4;
  // A typed ending names the format, as on the command line; the filter
  // only tells the vCard version.
  const QString ending = QFileInfo(path).suffix().toLower();
  // "list.csv" becomes CSV under either vCard filter. "list.vcf" under the CSV filter becomes
  // vCard 4.0, but under the vCard 3.0 filter it stays 3.0. With another ending the filter decides
  // alone.
  if (ending == u"csv"_s)
    format = exchange::Format::Csv;
  else if ((ending == u"vcf"_s || ending == u"vcard"_s) && format == exchange::Format::Csv)
    format = exchange::Format::VCard4;
  ExportAddresses(host, path, format, ids);
}

// Only a FormatError from the import itself is handled here. Errors from opening the file pass on
// to the RunGuarded call around the menu command.
void importCommand(FeatureHost& host) {
  const QString path = QFileDialog::getOpenFileName(
      host.widget(), QCoreApplication::translate("ExchangeCommands", "Import addresses"), QString(),
      QCoreApplication::translate("ExchangeCommands", "Contacts (*.vcf *.vcard *.csv *.txt);;All files (*)"));
  if (path.isEmpty()) return;
  ImportPreviewDialog dialog(exchange::ImportFile::open(path), host.widget());
  if (dialog.exec() != QDialog::Accepted) return;
  // The dialog holds no file from here on. overlong() can still be asked, as it looks only at a
  // radio button.
  std::unique_ptr<exchange::ImportFile> file = dialog.takeFile();
  try {
    ImportAddresses(host, *file, dialog.overlong());
  } catch (const exchange::FormatError& e) {
    // The file changed since the preview read it; the import's transaction
    // went back, so nothing was changed.
    host.showMessage(
        QCoreApplication::translate("ExchangeCommands",
                                    "The file cannot be imported; nothing was changed. Line %1: %2")
            .arg(e.line())
            .arg(e.message()));
  }
}

}  // namespace

void installExchangeCommands(FeatureHost& host) {
  QMenu* menu = host.fileMenu();
  // Null for an empty menu. insertAction() then appends, and the separator is left out because
  // there is nothing to set apart.
  QAction* first = menu->actions().value(0);
  auto* importAction = new QAction(QCoreApplication::translate("ExchangeCommands", "&Import…"), menu);
  auto* exportAction = new QAction(QCoreApplication::translate("ExchangeCommands", "&Export…"), menu);
  importAction->setObjectName(u"ImportAction"_s);
  exportAction->setObjectName(u"ExportAction"_s);
  // Both are inserted before the same action, so the order of these two calls is the order in the
  // menu: Import, then Export.
  menu->insertAction(first, importAction);
  menu->insertAction(first, exportAction);
  if (first) menu->insertSeparator(first);
  // The lambda holds host by reference, so host has to live as long as its widget, whose end also
  // ends the connection.
  QObject::connect(importAction, &QAction::triggered, host.widget(),
                   [&host] { widgets::RunGuarded(host.widget(), [&] { importCommand(host); }); });
  QObject::connect(exportAction, &QAction::triggered, host.widget(),
                   [&host] { widgets::RunGuarded(host.widget(), [&] { exportCommand(host); }); });
}

// Turns the selected cells into row numbers and reads the key of each row from the dataset. The
// result is empty when the dataset is missing or closed, or has no ADRESSID field.
QList<qint64> SelectedAddresses(FeatureHost& host) {
  QList<qint64> ids;
  db::Query* q = host.addressGrid()->dataSet();
  if (!q || !q->Active()) return ids;
  const int idField = q->FindField(u"ADRESSID"_s) ? q->FindField(u"ADRESSID"_s)->Index() : -1;
  if (idField < 0) return ids;
  QList<int> rows;
  if (QItemSelectionModel* s = host.addressGrid()->selectionModel()) {
    // The selection lists cells, not rows: one row selected across five columns comes up five
    // times and must count once.
    for (const QModelIndex& i : s->selectedIndexes())
      if (!rows.contains(i.row())) rows << i.row();
  }
  if (rows.isEmpty() && q->CurrentRow() >= 0) rows << q->CurrentRow();
  // Selected cells come in no promised order; sorting gives the addresses in the order of the
  // grid.
  std::sort(rows.begin(), rows.end());
  for (int row : rows) {
    // A row still being inserted is left out, as is one whose key is null, so the list can be
    // shorter than the selection.
    if (q->IsInsertRow(row)) continue;
    const QVariant v = q->FieldValueAt(row, idField);
    if (!v.isNull()) ids << v.toLongLong();
  }
  return ids;
}

// Writes through QSaveFile, which fills a temporary file and puts it in place of the target only
// in commit(). A file already at the path therefore keeps its content when the export is cancelled
// or throws midway.
bool ExportAddresses(FeatureHost& host, const QString& path, exchange::Format format,
                     const std::optional<QList<qint64>>& ids) {
  QSaveFile file(path);
  // Both values go into one arg() call, so a path that itself contains "%2" is not filled with the
  // error text.
  if (!file.open(QIODevice::WriteOnly))
    throw std::runtime_error(QCoreApplication::translate("ExchangeCommands", "%1 cannot be written: %2")
                                 .arg(path, file.errorString())
                                 .toStdString());
  exchange::Exporter exporter(connectionOf(*host.dataModule()), file, format, ids);
  std::unique_ptr<QProgressDialog> progress(
      progressDialog(host.widget(), QCoreApplication::translate("ExchangeCommands", "Exporting addresses…")));
  // step() returns true while there is more to write, so the cancel check is passed over after the
  // last step.
  while (exporter.step(kChunk)) {
    // 200 of 800 addresses written give 250 of 1000. A total of zero shows 0 instead of dividing
    // by it.
    progress->setValue(exporter.total() ? int(1000 * exporter.written() / exporter.total()) : 0);
    // Delivers the click on Cancel, which wasCanceled() reports on the next line.
    QCoreApplication::processEvents();
    if (progress->wasCanceled()) {
      file.cancelWriting();
      host.statusBar()->showMessage(
          QCoreApplication::translate("ExchangeCommands", "Export cancelled; no file was written."), 5000);
      return false;
    }
  }
  // QSaveFile remembers an earlier write error and fails here, so a full disk during the steps is
  // reported at this point too.
  if (!file.commit())
    throw std::runtime_error(QCoreApplication::translate("ExchangeCommands", "%1 cannot be written: %2")
                                 .arg(path, file.errorString())
                                 .toStdString());
  const QString formatName = format == exchange::Format::Csv      ? u"CSV"_s
                             : format == exchange::Format::VCard3 ? u"vCard 3.0"_s
                                                                  : u"vCard 4.0"_s;
  // translate() fills in %n with the count and picks the plural form; path and format name follow
  // in one arg() call.
  host.statusBar()->showMessage(
      QCoreApplication::translate("ExchangeCommands", "%n addresses written to %1 as %2.", nullptr,
                                  int(exporter.written()))
          .arg(path, formatName),
      8000);
  return true;
}

// Runs the job step by step, then re-reads the address dataset and shows the report. A FormatError
// leaves through the job's scope and reaches the caller.
std::optional<exchange::ImportReport> ImportAddresses(FeatureHost& host, exchange::ImportFile& file,
                                                      exchange::OverlongValues overlong) {
  TQuorinBRDataModule& data = *host.dataModule();
  db::Connection& connection = connectionOf(data);
  // Rows being typed in the grids are settled first: they belong to the state
  // the import starts from.
  data.ZQuery1->CheckBrowseMode();
  std::optional<exchange::ImportReport> report;
  {
    // The inner block ends the job before the dataset is refreshed below. Every way out of the
    // block, by return or exception, destroys the job as well.
    exchange::ImportJob job(connection, file, overlong);
    std::unique_ptr<QProgressDialog> progress(progressDialog(
        host.widget(), QCoreApplication::translate("ExchangeCommands", "Importing addresses…")));
    bool more = true;
    while (more) {
      more = job.step(kChunk);
      // progress() is a fraction: 0.25 becomes 250 of 1000.
      progress->setValue(int(1000 * job.progress()));
      QCoreApplication::processEvents();
      // Once step() has returned false the job is through, so a click on Cancel that arrives this
      // late is ignored and the report is shown.
      if (more && progress->wasCanceled()) {
        host.statusBar()->showMessage(
            QCoreApplication::translate("ExchangeCommands", "Import cancelled; nothing was changed."), 5000);
        return std::nullopt;  // the job goes and takes its transaction back
      }
    }
    // Taken while the job still exists; the lines after the block need it.
    report = job.report();
  }
  // A closed dataset is left closed; there are no shown rows to bring up to date.
  if (data.ZQuery1->Active()) data.ZQuery1->Refresh();
  host.statusBar()->showMessage(report->summary(), 8000);
  // A box, not a log: a long list of skipped records is cut short there.
  host.showMessage(report->details(kReportLines));
  return report;
}

// Wraps the bytes in an ImportFile and leaves the rest to the other constructor, so both ways
// build the same dialog.
ImportPreviewDialog::ImportPreviewDialog(const QByteArray& bytes, QWidget* parent)
    : ImportPreviewDialog(std::make_unique<exchange::ImportFile>(bytes), parent) {}

// Builds the widgets, sets them from the file, connects them and only then fills the preview.
// fillPreview() and checkImport() touch nearly all the widgets, so they must exist by then.
ImportPreviewDialog::ImportPreviewDialog(std::unique_ptr<exchange::ImportFile> file, QWidget* parent)
    : QDialog(parent), m_file(std::move(file)) {
  setWindowTitle(QCoreApplication::translate("ExchangeCommands", "Import addresses"));
  auto* layout = new QVBoxLayout(this);
  m_mappingArea = new QWidget(this);
  auto* form = new QFormLayout(m_mappingArea);
  form->setContentsMargins(0, 0, 0, 0);
  m_encoding = new QComboBox(m_mappingArea);
  m_encoding->setObjectName(u"EncodingBox"_s);
  // Each entry carries its enum value as an int, which reload() casts back. The order of the
  // entries is therefore free.
  m_encoding->addItem(QCoreApplication::translate("ExchangeCommands", "Detect"),
                      int(exchange::TextEncoding::Automatic));
  m_encoding->addItem(u"UTF-8"_s, int(exchange::TextEncoding::Utf8));
  m_encoding->addItem(u"Windows-1252"_s, int(exchange::TextEncoding::Windows1252));
  m_encoding->addItem(u"UTF-16 LE"_s, int(exchange::TextEncoding::Utf16LE));
  m_encoding->addItem(u"UTF-16 BE"_s, int(exchange::TextEncoding::Utf16BE));
  m_separator = new QComboBox(m_mappingArea);
  m_separator->setObjectName(u"SeparatorBox"_s);
  // The data is a string of one character; the handler below takes its first character as the
  // separator.
  m_separator->addItem(QCoreApplication::translate("ExchangeCommands", "Comma"), u","_s);
  m_separator->addItem(QCoreApplication::translate("ExchangeCommands", "Semicolon"), u";"_s);
  m_separator->addItem(QCoreApplication::translate("ExchangeCommands", "Tab"), u"\t"_s);
  form->addRow(QCoreApplication::translate("ExchangeCommands", "Encoding:"), m_encoding);
  m_encodingNote = new QLabel(m_mappingArea);
  m_encodingNote->setObjectName(u"EncodingNote"_s);
  m_encodingNote->setWordWrap(true);
  form->addRow(QString(), m_encodingNote);
  form->addRow(QCoreApplication::translate("ExchangeCommands", "Separator:"), m_separator);
  layout->addWidget(m_mappingArea);

  m_refusal = new QLabel(this);
  m_refusal->setObjectName(u"RefusalLabel"_s);
  m_refusal->setWordWrap(true);
  m_refusal->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_refusal->setStyleSheet(u"color: #b00000; font-weight: bold"_s);
  m_refusal->hide();
  layout->addWidget(m_refusal);

  m_table = new QTableWidget(this);
  m_table->setObjectName(u"PreviewTable"_s);
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(m_table, 1);
  m_columnsNote = new QLabel(this);
  m_columnsNote->setObjectName(u"ColumnsNote"_s);
  m_columnsNote->setWordWrap(true);
  m_columnsNote->hide();
  layout->addWidget(m_columnsNote);

  auto* overlong =
      new QGroupBox(QCoreApplication::translate("ExchangeCommands", "Values longer than their column"), this);
  auto* ol = new QVBoxLayout(overlong);
  m_skip = new QRadioButton(
      QCoreApplication::translate("ExchangeCommands", "Skip the address or contact that holds them"),
      overlong);
  m_shorten =
      new QRadioButton(QCoreApplication::translate("ExchangeCommands", "Shorten them to fit"), overlong);
  // Checked before the signals are connected, so the default does not start a check of its own.
  m_skip->setChecked(true);
  ol->addWidget(m_skip);
  ol->addWidget(m_shorten);
  layout->addWidget(overlong);
  m_updatesLabel = new QLabel(this);
  m_updatesLabel->setObjectName(u"UpdatesLabel"_s);
  m_updatesLabel->setWordWrap(true);
  layout->addWidget(m_updatesLabel);
  m_updatesList = new QListWidget(this);
  m_updatesList->setObjectName(u"UpdatesList"_s);
  m_updatesList->setMaximumHeight(110);
  layout->addWidget(m_updatesList);
  auto* note = new QLabel(
      QCoreApplication::translate(
          "ExchangeCommands", "The import is all or nothing: it runs in one transaction. A report follows."),
      this);
  note->setWordWrap(true);
  layout->addWidget(note);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // The OK button is kept as a member because refuse() disables it and fillPreview() enables it
  // again.
  m_import = buttons->button(QDialogButtonBox::Ok);
  m_import->setText(QCoreApplication::translate("ExchangeCommands", "Import"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // Encoding and separator can be chosen for CSV only; a vCard file hides the whole area.
  m_mappingArea->setVisible(!m_file->isVCard());
  // Set before the signals are connected, or each box would start a reload or refill here. A
  // separator not on offer gives index -1 and leaves its box blank.
  if (!m_file->isVCard()) {
    m_encoding->setCurrentIndex(m_encoding->findData(int(m_file->encoding())));
    m_separator->setCurrentIndex(m_separator->findData(QString(m_file->separator())));
  }
  connect(m_encoding, &QComboBox::currentIndexChanged, this,
          [this] { widgets::RunGuarded(this, [&] { reload(); }); });
  // Another separator is set on the same file object, while another encoding needs the file opened
  // anew in reload().
  connect(m_separator, &QComboBox::currentIndexChanged, this, [this] {
    widgets::RunGuarded(this, [&] {
      m_file->setSeparator(m_separator->currentData().toString().at(0));
      fillPreview();
    });
  });
  // The two radio buttons exclude each other, so this one toggles on either choice and a single
  // connection covers both. The preview does not depend on the choice, so only the check runs
  // again.
  connect(m_shorten, &QRadioButton::toggled, this,
          [this] { widgets::RunGuarded(this, [&] { checkImport(); }); });
  fillPreview();
  resize(760, 560);
}

ImportPreviewDialog::~ImportPreviewDialog() = default;

// The new file object is complete before the assignment drops the old one, so an exception from
// reopen() leaves the dialog with the file it had.
void ImportPreviewDialog::reload() {
  m_file = m_file->reopen(exchange::TextEncoding(m_encoding->currentData().toInt()));
  if (!m_file->isVCard()) {
    // Without the blocker, setting the box would run its handler, and the preview and the check
    // would be done twice.
    QSignalBlocker block(m_separator);
    m_separator->setCurrentIndex(m_separator->findData(QString(m_file->separator())));
  }
  fillPreview();
}

// Both the preview and the check end up here on a format error. The refusal holds until
// fillPreview() starts over; checkImport() alone never lifts it.
void ImportPreviewDialog::refuse(const exchange::FormatError& error) {
  m_refused = true;
  m_refusal->setText(
      QCoreApplication::translate("ExchangeCommands", "This file cannot be imported. Line %1: %2")
          .arg(error.line())
          .arg(error.message()));
  m_refusal->show();
  m_import->setEnabled(false);
}

// The disabled button does not stop a direct call to accept(), so the state is tested here as
// well.
void ImportPreviewDialog::accept() {
  if (!m_refused) QDialog::accept();
}

// Rebuilds the table for the current file: cards as text for a vCard, target boxes above sample
// rows for CSV. Both branches end in checkImport(), also after a refusal.
void ImportPreviewDialog::fillPreview() {
  m_table->clear();
  // Stays empty for a vCard, so targetBox() then returns null for any column.
  m_targets.clear();
  m_encodingNote->setText(m_file->encodingNote());
  m_columnsNote->hide();
  // Read again from the start: another encoding or separator may mend it.
  m_refused = false;
  m_refusal->hide();
  m_import->setEnabled(true);
  if (m_file->isVCard()) {
    // A vCard needs no mapping: the first cards as they will be read.
    const std::unique_ptr<exchange::ImportFile> probe = m_file->reopen(m_file->encoding());
    m_table->setColumnCount(3);
    m_table->setHorizontalHeaderLabels({QCoreApplication::translate("ExchangeCommands", "Line"),
                                        QCoreApplication::translate("ExchangeCommands", "Address"),
                                        QCoreApplication::translate("ExchangeCommands", "Contacts")});
    int row = 0;
    try {
      // Reading goes through the probe, so m_file itself is not moved forward. A file with fewer
      // cards than the limit ends the loop early.
      while (row < kPreviewRows) {
        const auto r = probe->next();
        if (!r) break;
        // The table grows card by card, so the cards read before a format error stay visible under
        // the message.
        m_table->setRowCount(row + 1);
        m_table->setItem(row, 0, new QTableWidgetItem(QString::number(r->line)));
        m_table->setItem(row, 1, new QTableWidgetItem(describe(*r)));
        QStringList contacts;
        for (const exchange::Contact& c : r->contacts) contacts << c.title + u": "_s + c.content1;
        m_table->setItem(row, 2, new QTableWidgetItem(contacts.join(u", "_s)));
        ++row;
      }
    } catch (const exchange::FormatError& e) {
      // A message above the cards, never a card of its own.
      refuse(e);
    }
    m_table->resizeColumnsToContents();
    checkImport();
    return;
  }
  // CSV: one column per file column, a choice of target above each; a file
  // of thousands of columns gets the first few, not thousands of boxes.
  QStringList header = m_file->header();
  // Only the local copy of the captions is cut. With 250 columns, 200 get a box, and the mapping
  // still holds the rest.
  if (header.size() > kMaxPreviewColumns) {
    m_columnsNote->setText(QCoreApplication::translate("ExchangeCommands",
                                                       "The file has %1 columns; the first %2 are shown. "
                                                       "The others keep the mapping their captions give.")
                               .arg(header.size())
                               .arg(kMaxPreviewColumns));
    m_columnsNote->show();
    header = header.mid(0, kMaxPreviewColumns);
  }
  // Stays empty when the preview throws; the table then shows just the row of target boxes.
  QList<exchange::CsvRow> rows;
  try {
    rows = m_file->preview(kPreviewRows);
  } catch (const exchange::FormatError& e) {
    refuse(e);
  }
  m_table->setColumnCount(int(header.size()));
  // Row 0 holds the boxes, so eight sample rows make nine table rows. Without columns there are no
  // boxes and no rows.
  m_table->setRowCount(header.isEmpty() ? 0 : int(rows.size()) + 1);
  m_table->setHorizontalHeaderLabels(header);
  const auto targets = exchange::selectableTargets();
  exchange::CsvMapping mapping = m_file->mapping();
  for (int c = 0; c < header.size(); ++c) {
    auto* box = new QComboBox(m_table);
    int current = 0;
    for (int t = 0; t < targets.size(); ++t) {
      box->addItem(targets[t].first);
      // value() gives a default target for a column the mapping does not reach, where indexing
      // would run past the end.
      const exchange::ColumnTarget& want = mapping.targets.value(c);
      const exchange::ColumnTarget& offer = targets[t].second;
      // Targets of kind Field differ by their column, so that must match too. For the other kinds
      // the kind alone decides.
      if (want.kind == offer.kind &&
          (want.kind != exchange::ColumnTarget::Field || want.column == offer.column))
        current = t;
      if (want.kind == exchange::ColumnTarget::TypedPhone && offer.kind == exchange::ColumnTarget::Phone)
        current = t;
    }
    if (mapping.targets.value(c).kind == exchange::ColumnTarget::TypedPhone) {
      // Kept as the file's own pairing of number and kind until changed.
      box->insertItem(0, QCoreApplication::translate("ExchangeCommands", "Phone (kind from its column)"));
      // The entry was put in front and moved the others down by one, so the index found in the
      // loop no longer applies.
      current = 0;
    }
    // Chosen before the connection is made; otherwise filling the table would run a check for each
    // column.
    box->setCurrentIndex(current);
    connect(box, &QComboBox::currentIndexChanged, this, [this, c, box, targets](int index) {
      exchange::CsvMapping m = m_file->mapping();
      // The offset is 1 when the extra phone entry stands in front, otherwise 0. With it, index 3
      // means targets[2], and index 0 gives -1, which must not be used to look up a target.
      const int offset = box->count() - int(targets.size());
      if (index - offset >= 0) m.targets[c] = targets[index - offset].second;
      // Stored in m_file, from where checkImport() copies it to its probe and takeFile() carries
      // it to the import.
      m_file->setMapping(m);
      widgets::RunGuarded(this, [&] { checkImport(); });
    });
    m_table->setCellWidget(0, c, box);
    m_targets << box;
    // Sample rows start below the boxes. A record with fewer fields than the header gets empty
    // cells at its end.
    for (int r = 0; r < rows.size(); ++r)
      m_table->setItem(r + 1, c, new QTableWidgetItem(rows[r].fields.value(c)));
  }
  m_table->resizeColumnsToContents();
  checkImport();
}

// Runs the import job in Check mode over the whole file and shows what it would add and update. It
// is called after each change of encoding, separator, target or treatment of long values, as each
// can change the outcome.
void ImportPreviewDialog::checkImport() {
  // Cleared first, so that a cancelled or failed check leaves no result from earlier settings
  // behind.
  m_checked.reset();
  m_updatesList->clear();
  // The file read again from its start, as the dialog has set it up.
  std::unique_ptr<exchange::ImportFile> probe = m_file->reopen(m_file->encoding());
  if (!m_file->isVCard()) {
    // reopen() is given only the encoding. Separator and mapping are carried over here, so the
    // check reads the columns as the import will.
    probe->setSeparator(m_file->separator());
    probe->setMapping(m_file->mapping());
  }
  // The dialog has no FeatureHost, so the connection comes from the global data module.
  db::Connection& connection = connectionOf(*QuorinBRDataModule);
  try {
    // The treatment of long values goes in as well, since a skipped address is neither added nor
    // updated.
    exchange::ImportJob job(connection, *probe, overlong(), exchange::ImportMode::Check);
    std::unique_ptr<QProgressDialog> progress(
        progressDialog(this, QCoreApplication::translate("ExchangeCommands", "Checking the file…")));
    while (job.step(kChunk)) {
      progress->setValue(int(1000 * job.progress()));
      QCoreApplication::processEvents();
      // Giving up the check does not refuse the file: Import keeps its state, and checked()
      // returns none.
      if (progress->wasCanceled()) {
        m_updatesLabel->setText(QCoreApplication::translate(
            "ExchangeCommands", "Not checked which existing addresses the import updates."));
        return;
      }
    }
    m_checked = job.report();
  } catch (const exchange::FormatError& e) {
    // An error beyond the few previewed records first shows up here, because only the check reads
    // to the end of the file.
    m_updatesLabel->clear();
    m_updatesList->hide();
    refuse(e);
    return;
  }
  const exchange::ImportReport& r = *m_checked;
  if (r.updates.isEmpty()) {
    m_updatesLabel->setText(
        QCoreApplication::translate("ExchangeCommands",
                                    "Addresses the import adds: %1. Existing addresses it updates: none.")
            .arg(r.addressesAdded));
  } else {
    m_updatesLabel->setText(QCoreApplication::translate(
                                "ExchangeCommands",
                                "Addresses the import adds: %1. Existing addresses it updates, only in the "
                                "columns the file holds: %2")
                                .arg(r.addressesAdded)
                                .arg(r.addressesUpdated));
  }
  m_updatesList->setVisible(!r.updates.isEmpty());
  for (qsizetype i = 0; i < r.updates.size() && i < kListedUpdates; ++i) {
    const auto& [id, where] = r.updates[i];
    // The names come from the database, not from the file, so the user sees the stored address
    // that would change.
    const auto stored = connection.SelectRows(
        u"SELECT FORENAME, SURNAME, COMPANY, CITY FROM ADRESS WHERE ADRESSID = ?"_s, {id});
    QStringList parts;
    // value(0) is empty when no row came back; the entry then names only the key and the place in
    // the file.
    for (const QVariant& v : stored.value(0))
      if (!v.toString().isEmpty()) parts << v.toString();
    m_updatesList->addItem(QCoreApplication::translate("ExchangeCommands", "%1 (key %2), from %3")
                               .arg(parts.join(u' '))
                               .arg(id)
                               .arg(where));
  }
  // With 120 updates, 50 are listed and the last line says 70 more.
  if (r.updates.size() > kListedUpdates)
    m_updatesList->addItem(QCoreApplication::translate("ExchangeCommands", "… and %1 more.")
                               .arg(r.updates.size() - kListedUpdates));
}

// Leaves m_file null. Previewing and checking use it without a test, so call this only when the
// dialog is done.
std::unique_ptr<exchange::ImportFile> ImportPreviewDialog::takeFile() { return std::move(m_file); }

exchange::OverlongValues ImportPreviewDialog::overlong() const {
  return m_shorten->isChecked() ? exchange::OverlongValues::Shorten : exchange::OverlongValues::Skip;
}

// Checking one button unchecks the other. If that changes the choice, the toggled signal runs the
// check again.
void ImportPreviewDialog::setShorten(bool shorten) { (shorten ? m_shorten : m_skip)->setChecked(true); }
