#pragma once

#include <QString>

namespace bench {

struct GeneratedDatabase {
  qint64 addresses = 0;
  qint64 contacts = 0;
  double seconds = 0;
  qint64 fileBytes = 0;
};

// Makes a database with the program's own schema and triggers (its two scripts,
// without the demo rows) and fills it with `addresses` addresses and
// `contacts` contacts shaped like the demo rows, in one transaction through one
// prepared insert per table. The file appears at `path` only when complete.
class DatabaseGenerator {
 public:
  explicit DatabaseGenerator(QString clientLibrary) : m_clientLibrary(std::move(clientLibrary)) {}

  // Throws when `path` exists already or anything fails.
  GeneratedDatabase generate(const QString& path, qint64 addresses, qint64 contacts) const;

 private:
  QString m_clientLibrary;
};

}  // namespace bench
