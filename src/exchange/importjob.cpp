/*
 * Drives an import in slices: step() pulls records from the file, labels each with its line and
 * name, and passes it to the importer. At the end of the file it commits and gives up the
 * importer, so later calls return false at once.
 */
#include "exchange/importjob.h"

#include <QCoreApplication>

namespace exchange {

namespace {

constexpr qsizetype kNameInReport = 80;

}  // namespace

ImportJob::ImportJob(db::Connection& connection, ImportFile& file, OverlongValues overlong, ImportMode mode)
    : m_file(file), m_importer(std::make_unique<Importer>(connection, overlong, mode)) {}

bool ImportJob::step(int count) {
  if (!m_importer) return false;
  try {
    for (int i = 0; i < count; ++i) {
      const std::optional<AddressRecord> r = m_file.next();
      if (!r) {
        m_importer->report().ignored = m_file.ignored();
        m_importer->report().notes = m_file.notes();
        m_importer->commit();
        // Copied before the reset, since the report lives inside the importer.
        m_report = m_importer->report();
        m_importer.reset();
        return false;
      }
      QString where = QCoreApplication::translate("exchange", "line %1").arg(r->line);
      QString name = (r->text(Column::Forename) + u' ' + r->text(Column::Surname)).trimmed();
      // A name of megabytes is named by its start.
      if (name.size() > kNameInReport) name = name.left(kNameInReport) + u'…';
      if (!name.isEmpty()) where += QStringLiteral(" (%1)").arg(name);
      m_importer->add(*r, where);
      ImportReport& report = m_importer->report();
      for (auto [list, leftOut] : {std::pair{&report.skipped, &report.skippedLeftOut},
                                   std::pair{&report.shortened, &report.shortenedLeftOut}}) {
        // Trimmed after each record, so the lists stay near the limit: of 1003 lines, 1000 stay
        // and 3 go to the count.
        if (list->size() > ImportReport::kMaxLines) {
          *leftOut += list->size() - ImportReport::kMaxLines;
          list->resize(ImportReport::kMaxLines);
        }
      }
    }
  } catch (...) {
    m_importer.reset();  // rolls back
    throw;
  }
  m_report = m_importer->report();
  return true;
}

}  // namespace exchange
