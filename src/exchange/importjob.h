#pragma once

#include "exchange/importer.h"
#include "exchange/importfile.h"

namespace exchange {

// Reads records from a file into an Importer a few at a time, so the caller
// can show progress and stop; everything lands in one transaction that is
// committed after the last record. Destroyed before that, or after an error,
// nothing has changed.
class ImportJob {
 public:
  // ImportMode::Check reads the whole file and tells what the import would do
  // (the report), changing nothing.
  ImportJob(db::Connection& connection, ImportFile& file, OverlongValues overlong,
            ImportMode mode = ImportMode::Write);

  // Imports up to `count` more records; false once the last is in and the
  // transaction committed. Throws FormatError or DatabaseError; the work is
  // then rolled back.
  bool step(int count);
  double progress() const { return m_file.progress(); }
  const ImportReport& report() const { return m_report; }

 private:
  ImportFile& m_file;
  std::unique_ptr<Importer> m_importer;
  ImportReport m_report;
};

}  // namespace exchange
