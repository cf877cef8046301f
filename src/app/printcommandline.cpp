/*
 * Writes addresses to a PDF without asking anything, starting from the saved choices but never
 * saving them back.
 */
#include "app/printcommandline.h"

#include <stdexcept>

#include "app/printchoices.h"
#include "print/printdocument.h"

bool IsPrintLayout(const QString& layout) { return PrintChoices().setLayoutName(layout); }

QStringList PrintLayoutNames() { return PrintChoices::layoutNames(); }

qsizetype PrintAddressesToPdf(db::Connection& connection, const QString& path, const QString& layout,
                              const std::optional<QString>& find,
                              const std::function<void(double done)>& progress) {
  PrintChoices choices = PrintChoices::load();
  // The layout last used in the window must not decide here, so the list is set first and stays
  // when no other is named. The saved scope is not used either.
  choices.layout = print::Layout::List;
  if (!layout.isEmpty()) choices.setLayoutName(layout);
  // The user's own sheet as the settings hold it may be one no printer can use.
  if (const QString problem = choices.problem(); !problem.isEmpty())
    throw std::runtime_error(problem.toStdString());
  const QList<qint64> ids = find ? foundAddressIds(connection, *find) : print::allAddressIds(connection);
  const std::unique_ptr<print::PrintDocument> document =
      print::makeDocument(connection, ids, choices.job(defaultListColumns(), listTitle()));
  print::writePdf(*document, path, [&progress](int page, int pages) {
    // Page 3 of 4 reports 0.75; without pages it reports 1.0 instead of dividing by zero.
    if (progress) progress(pages > 0 ? double(page) / double(pages) : 1.0);
    return true;
  });
  return ids.size();
}
