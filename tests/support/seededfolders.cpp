/*
 * Hands out application folders below one temporary folder; seed() has to run before the first
 * next() that asks for a database.
 */
#include "seededfolders.h"

#include <stdexcept>

#include "appfolder.h"
#include "datamodulestart.h"

namespace testsupport {

void SeededFolders::seed() { m_seeded = seededDatabase(m_dir.filePath(QStringLiteral("seed"))); }

QString SeededFolders::next(bool withClient, bool withDatabase, const QString& name) {
  // Named folders count too: a named first folder is followed by "app2", not "app1".
  ++m_count;
  if (withDatabase && m_seeded.isEmpty()) throw std::logic_error("a seeded folder before the seed");
  const QString folderName = name.isEmpty() ? QStringLiteral("app%1").arg(m_count) : name;
  return makeApplicationFolder(m_dir.filePath(folderName), withClient, withDatabase ? m_seeded : QString());
}

}  // namespace testsupport
