/*
 * Adds printing, preview and PDF export to the file menu and carries them out. The three commands
 * share one preparation: edits in progress are settled, the options are asked for and saved, and
 * the chosen addresses become a document. That document then goes to a printer, a preview or a PDF
 * writer. Long output shows a modal progress dialog and handles events after each page, so that a
 * click on Cancel is noticed. Errors are thrown up to the guard around each menu action.
 */
#include "app/printcommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QStatusBar>
#include <optional>
#include <stdexcept>

#include "app/addressfind.h"
#include "app/featurehost.h"
#include "app/printchoices.h"
#include "app/printoptionsdialog.h"
#include "app/printpreviewdialog.h"
#include "data/quorinbrmaindata.h"
#include "print/printdocument.h"
#include "widgets/dbgrid.h"
#include "widgets/exceptionrelay.h"

using namespace Qt::StringLiterals;

namespace {


// The job stays beside the document because the preview needs its sheet. The count is kept for the
// export's message, as the list of keys is moved into the document.
struct Prepared {
  std::unique_ptr<print::PrintDocument> document;
  print::PrintJob job;
  qsizetype addresses = 0;
};

// Gives no key when the query is closed, no row is current, the row is still being inserted or its
// key is null; the options dialog is then told that there is no current address.
std::optional<qint64> currentAddress(db::Query& q) {
  const db::Field* key = q.FindField(u"ADRESSID"_s);
  const int row = q.CurrentRow();
  if (!q.Active() || !key || row < 0 || q.IsInsertRow(row)) return std::nullopt;
  const QVariant v = q.FieldValueAt(row, key->Index());
  if (v.isNull()) return std::nullopt;
  return v.toLongLong();
}

// The range starts as 0 to 1 and callers set the real maximum later. Closing and resetting at the
// maximum are off, so the dialog stays until its caller deletes it; callers hold it in a
// unique_ptr.
QProgressDialog* progressDialog(QWidget* parent, const QString& label) {
  auto* p = new QProgressDialog(label, QCoreApplication::translate("PrintCommands", "Cancel"), 0, 1, parent);
  p->setWindowModality(Qt::WindowModal);
  p->setMinimumDuration(300);
  p->setAutoClose(false);
  p->setAutoReset(false);
  p->setValue(0);
  return p;
}

// Asks what to print and how, and lays it out; none when the user cancelled
// or there is nothing to print.
std::optional<Prepared> prepare(FeatureHost& host, const QString& acceptText) {
  TQuorinBRDataModule* data = host.dataModule();
  if (!data || !data->ZQuery1->Active()) return std::nullopt;
  // What is being typed is part of what the user sees and prints.
  data->ZQuery2->CheckBrowseMode();
  data->ZQuery1->CheckBrowseMode();
  // Both are read before the dialog opens and used again after it, so the addresses printed are
  // the ones the dialog was told about.
  std::optional<QList<qint64>> found;
  if (AddressFind* find = host.offered<AddressFind>()) found = find->foundAddresses();
  const std::optional<qint64> current = currentAddress(*data->ZQuery1);
  PrintOptionsDialog dialog(PrintChoices::load(), found ? std::optional<qsizetype>(found->size()) : std::nullopt,
                            current.has_value(), acceptText, host.widget());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const PrintChoices choices = dialog.choices();
  // Saved before the checks below, so the choices are kept even when the sheet has a problem or
  // there is nothing to print.
  choices.save();
  if (const QString problem = choices.problem(); !problem.isEmpty()) {
    host.showMessage(problem);
    return std::nullopt;
  }
  db::Connection& connection = *data->ZConnectionMain;
  connection.Connect();
  QList<qint64> ids;
  switch (choices.scope) {
    case PrintChoices::Scope::Found:
      ids = found.value_or(QList<qint64>());
      break;
    case PrintChoices::Scope::Current:
      if (current) ids << *current;
      break;
    case PrintChoices::Scope::All:
      ids = print::allAddressIds(connection);
      break;
  }
  if (ids.isEmpty()) {
    host.showMessage(QCoreApplication::translate("PrintCommands", "There is no address to print."));
    return std::nullopt;
  }
  Prepared prepared;
  prepared.job = choices.job(AddressGridColumns(host), listTitle());
  // Must be read before the next line moves the list away.
  prepared.addresses = ids.size();
  prepared.document = print::makeDocument(connection, std::move(ids), prepared.job);
  return prepared;
}

void printCommand(FeatureHost& host) {
  std::optional<Prepared> p = prepare(host, QCoreApplication::translate("PrintCommands", "Print…"));
  if (!p) return;
  if (PrintOnPrinter(host.widget(), *p->document))
    host.statusBar()->showMessage(QCoreApplication::translate("PrintCommands", "Sent to the printer."), 5000);
}

void previewCommand(FeatureHost& host) {
  std::optional<Prepared> p = prepare(host, QCoreApplication::translate("PrintCommands", "Preview"));
  if (!p) return;
  // job() fills in the sheet only for labels; for the other layouts the preview gets none.
  std::optional<print::LabelSheet> sheet;
  if (p->job.layout == print::Layout::Labels) sheet = p->job.sheet;
  PrintPreviewDialog preview(*p->document, sheet, host.widget());
  // Capturing by reference works because exec() below returns only when the preview closes, so the
  // dialog and the document outlive every request.
  QObject::connect(&preview, &PrintPreviewDialog::printRequested, &preview, [&preview, &p] {
    widgets::RunGuarded(&preview, [&] {
      // The printer needs every page; the preview counts the rest under a
      // wait cursor and shows the total it then knows.
      preview.pageCount();
      PrintOnPrinter(&preview, *p->document);
    });
  });
  preview.exec();
}

void exportPdfCommand(FeatureHost& host) {
  std::optional<Prepared> p = prepare(host, QCoreApplication::translate("PrintCommands", "Export…"));
  if (!p) return;
  QFileDialog dialog(host.widget(), QCoreApplication::translate("PrintCommands", "Export as PDF"));
  dialog.setObjectName(u"PrintPdfFileDialog"_s);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({QCoreApplication::translate("PrintCommands", "PDF (*.pdf)")});
  // A name without an ending gets ".pdf" before the dialog asks whether to
  // replace a file of that name.
  dialog.setDefaultSuffix(u"pdf"_s);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  std::unique_ptr<QProgressDialog> progress(progressDialog(host.widget(), QCoreApplication::translate("PrintCommands", "Writing the PDF…")));
  // Returning false stops the writer. A maximum of 0 would turn the bar into a busy indicator,
  // hence at least 1, and the events must be handled before asking whether Cancel was clicked.
  const bool written = print::writePdf(*p->document, path, [&progress](int page, int pages) {
    progress->setMaximum(std::max(1, pages));
    progress->setValue(page);
    QCoreApplication::processEvents();
    return !progress->wasCanceled();
  });
  progress.reset();
  if (!written) {
    host.statusBar()->showMessage(QCoreApplication::translate("PrintCommands", "Export cancelled; no file was written."), 5000);
    return;
  }
  host.statusBar()->showMessage(
      QCoreApplication::translate("PrintCommands", "%n address(es) written to %1.", nullptr, int(p->addresses))
          .arg(path),
      8000);
}

}  // namespace

void installPrintCommands(FeatureHost& host) {
  QMenu* menu = host.fileMenu();
  auto* printAction = new QAction(QCoreApplication::translate("PrintCommands", "&Print…"), menu);
  auto* previewAction = new QAction(QCoreApplication::translate("PrintCommands", "Print Pre&view…"), menu);
  auto* pdfAction = new QAction(QCoreApplication::translate("PrintCommands", "Export as P&DF…"), menu);
  printAction->setObjectName(u"PrintAction"_s);
  previewAction->setObjectName(u"PrintPreviewAction"_s);
  pdfAction->setObjectName(u"ExportPdfAction"_s);
  printAction->setShortcut(QKeySequence::Print);
  // A section of its own after those of the export and the sync and the
  // line below them.
  const QList<QAction*> actions = menu->actions();
  // With export, sync, a line and a further action in the menu, the loop ends at 3 and the line
  // moves it to 4, so the new actions go before the further one. With neither name found they go
  // to the top.
  qsizetype at = 0;
  for (qsizetype i = 0; i < actions.size(); ++i) {
    const QString name = actions[i]->objectName();
    if (name == u"ExportAction"_s || name == u"SyncMenuAction"_s) at = i + 1;
  }
  if (at > 0 && at < actions.size() && actions[at]->isSeparator()) ++at;
  // Past the end this is null, and insertAction() then appends.
  QAction* before = actions.value(at);
  // Each goes in front of the same action, which keeps them in this order. The line added next
  // closes the section unless one already follows or the menu ends there.
  for (QAction* a : {printAction, previewAction, pdfAction}) menu->insertAction(before, a);
  if (before && !before->isSeparator()) menu->insertSeparator(before);
  // The host is captured by reference, so it must live as long as its widget can receive these
  // triggers.
  QObject::connect(printAction, &QAction::triggered, host.widget(),
                   [&host] { widgets::RunGuarded(host.widget(), [&] { printCommand(host); }); });
  QObject::connect(previewAction, &QAction::triggered, host.widget(),
                   [&host] { widgets::RunGuarded(host.widget(), [&] { previewCommand(host); }); });
  QObject::connect(pdfAction, &QAction::triggered, host.widget(),
                   [&host] { widgets::RunGuarded(host.widget(), [&] { exportPdfCommand(host); }); });

  auto update = [&host, printAction, previewAction, pdfAction] {
    TQuorinBRDataModule* data = host.dataModule();
    const bool open = data && data->ZConnectionMain->Connected() && data->ZQuery1->Active();
    for (QAction* a : {printAction, previewAction, pdfAction}) a->setEnabled(open);
  };
  // The signals below report only changes, so the first state is set by hand. Without a data
  // module the actions stay disabled.
  update();
  if (TQuorinBRDataModule* data = host.dataModule()) {
    QObject::connect(data->ZConnectionMain, &db::Connection::afterConnect, printAction, update);
    QObject::connect(data->ZConnectionMain, &db::Connection::afterDisconnect, printAction, update);
    QObject::connect(data->DataSource1, &db::DataSource::stateChanged, printAction, update);
  }
}

QList<print::ListColumn> AddressGridColumns(FeatureHost& host) {
  QList<print::ListColumn> columns;
  widgets::DBGrid* grid = host.addressGrid();
  const QHeaderView* titles = grid->horizontalHeader();
  const QList<widgets::DBGridColumn>& shown = grid->gridModel()->shownColumns();
  // Goes by position on screen, as the user may have moved columns: if column 2 was dragged to the
  // front, logicalIndex(0) is 2 and it is printed first. Hidden columns are left out.
  for (int visual = 0; visual < titles->count(); ++visual) {
    const int logical = titles->logicalIndex(visual);
    if (logical < 0 || logical >= shown.size() || titles->isSectionHidden(logical)) continue;
    const QString caption = grid->model()->headerData(logical, Qt::Horizontal).toString();
    columns << print::ListColumn{shown[logical].fieldName.toUpper(), caption,
                                 double(std::max(1, titles->sectionSize(logical)))};
  }
  return columns.isEmpty() ? defaultListColumns() : columns;
}

// True only when the painter finished; an empty document, a cancelled dialog and a cancelled run
// all give false, while a printer that cannot be opened throws.
bool PrintOnPrinter(QWidget* parent, print::PrintDocument& document) {
  const int pages = document.pageCount();
  if (pages == 0) return false;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QCoreApplication::applicationName());
  // The document places everything from the paper's corner.
  printer.setFullPage(true);
  printer.setPageLayout(document.pageLayout());
  QPrintDialog dialog(&printer, parent);
  dialog.setObjectName(u"PrintDialog"_s);
  dialog.setMinMax(1, pages);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Labels and envelopes are laid out for their own paper; another size
  // chosen in the dialog would move every address off its label.
  printer.setFullPage(true);
  printer.setPageLayout(document.pageLayout());
  // The dialog counts pages from 1 and gives 0 when no range was chosen. Of 5 pages, the range 2
  // to 3 becomes 1 to 2, and no range becomes 0 to 4.
  const int first = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
  const int last = printer.toPage() > 0 ? std::min(printer.toPage(), pages) - 1 : pages - 1;
  // Declared after the printer so that it is destroyed first; a painter must not outlive the
  // device it paints on.
  QPainter painter;
  if (!painter.begin(&printer))
    throw std::runtime_error(QCoreApplication::translate("PrintCommands", "The printer %1 cannot be used.")
                                 .arg(printer.printerName())
                                 .toStdString());
  std::unique_ptr<QProgressDialog> progress(progressDialog(parent, QCoreApplication::translate("PrintCommands", "Printing…")));
  progress->setMaximum(last - first + 1);
  for (int page = first; page <= last; ++page) {
    // begin() has already opened the first page, so a call before it would put out a blank sheet.
    if (page > first) printer.newPage();
    document.paintPage(painter, page);
    progress->setValue(page - first + 1);
    QCoreApplication::processEvents();
    if (progress->wasCanceled()) {
      // Pages that have already reached the printer may still come out.
      printer.abort();
      return false;
    }
  }
  return painter.end();
}
