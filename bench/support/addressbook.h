#pragma once

#include <QString>
#include <memory>

class TQuorinBRDataModule;

namespace db {
class Connection;
class DataSource;
class Query;
}  // namespace db

namespace bench {

// The program's data module over a given database file, connected, with both
// datasets closed. It gets an application folder of its own, as the program
// has: the client folder and the database file appear there as links. A
// database on a server ("host/port:path") is named in the folder's
// brisvane.ini instead; the password is ISC_PASSWORD's, as for the program.
class AddressBook {
 public:
  AddressBook(const QString& clientDir, const QString& database);
  ~AddressBook();
  AddressBook(const AddressBook&) = delete;
  AddressBook& operator=(const AddressBook&) = delete;

  TQuorinBRDataModule& module();
  db::Connection& connection();
  db::Query& addresses();
  db::Query& contacts();

 private:
  struct Parts;
  std::unique_ptr<Parts> m_parts;
};

// Makes `folder` an application folder whose client folder is `clientDir`;
// with a `database` file, the program's database file is a link to it; with a
// server's name for one, brisvane.ini names it.
void layOutApplicationFolder(const QString& folder, const QString& clientDir, const QString& database = {});

}  // namespace bench
