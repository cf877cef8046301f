/*
 * Opens the program's data module in a temporary application folder. The folder must be laid out
 * before the module is created, because the module is given its path, and the connection is opened
 * last. The accessors pass on objects reached through the module and are valid only while the
 * AddressBook lives.
 */
#include "addressbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <stdexcept>

#include "db/connection.h"
#include "db/databasename.h"
#include "data/quorinbrmaindata.h"
#include "data/settings.h"

namespace bench {

void layOutApplicationFolder(const QString& folder, const QString& clientDir, const QString& database) {
  const data::Settings shipped = data::Settings::load(folder);
  // An existing folder is fine for mkpath, but a link is not made over an existing name, so laying
  // out the same folder twice throws.
  if (!QDir().mkpath(folder) || !QFile::link(clientDir, QDir(folder).filePath(shipped.FirebirdDir()))) {
    throw std::runtime_error("Cannot lay out the application folder " + folder.toStdString());
  }
  if (database.isEmpty()) return;
  if (db::isServerDatabase(database)) {
    // The program names a database on a server in brisvane.ini.
    QFile ini(QDir(folder).filePath(QString::fromLatin1(data::Settings::fileName)));
    const QByteArray text = "[Firebird]\nFirebirdDatabase=" + database.toUtf8() + "\n";
    // A short write counts as a failure too, so a truncated ini file is not left unnoticed.
    if (!ini.open(QIODevice::WriteOnly) || ini.write(text) != text.size())
      throw std::runtime_error("Cannot write brisvane.ini into " + folder.toStdString());
    return;
  }
  // The path is made absolute because a relative link target would be resolved from the link's own
  // folder.
  if (!QFile::link(QFileInfo(database).absoluteFilePath(),
                   QDir(folder).filePath(shipped.FirebirdDatabase()))) {
    throw std::runtime_error("Cannot link the database into " + folder.toStdString());
  }
}

// The module is declared last and so destroyed first, before the temporary folder it works in is
// removed.
struct AddressBook::Parts {
  QTemporaryDir folder;
  std::unique_ptr<TQuorinBRDataModule> module;
};

AddressBook::AddressBook(const QString& clientDir, const QString& database)
    : m_parts(std::make_unique<Parts>()) {
  if (!m_parts->folder.isValid()) throw std::runtime_error("No temporary folder.");
  layOutApplicationFolder(m_parts->folder.path(), clientDir, database);
  m_parts->module = std::make_unique<TQuorinBRDataModule>(m_parts->folder.path());
  m_parts->module->ZConnectionMain->Connect();
}

AddressBook::~AddressBook() = default;

TQuorinBRDataModule& AddressBook::module() { return *m_parts->module; }
db::Connection& AddressBook::connection() { return *m_parts->module->ZConnectionMain; }
db::Query& AddressBook::addresses() { return *m_parts->module->ZQuery1; }
db::Query& AddressBook::contacts() { return *m_parts->module->ZQuery2; }

}  // namespace bench
