#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Application folders for tests that start the program again and again, all
// below one temporary folder: one first start seeds the database, and each new
// folder begins with a copy of it.
class SeededFolders {
 public:
  // Seeds the database; once, before the first folder with a database.
  void seed();
  // A new application folder, "app1", "app2", ... unless named, with the
  // build's client folder and a copy of the seeded database as asked. Ends
  // with a separator; throws when a step fails.
  QString next(bool withClient = true, bool withDatabase = true, const QString& name = {});
  // A path below the temporary folder, for what else a test keeps there.
  QString filePath(const QString& name) const { return m_dir.filePath(name); }

 private:
  QTemporaryDir m_dir;
  QString m_seeded;
  int m_count = 0;
};

}  // namespace testsupport
