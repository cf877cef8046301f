#pragma once

#include <QString>
#include <memory>

namespace db {
class Connection;
class DataSource;
class Query;
}  // namespace db

namespace bench {

// The program's address and contact datasets over a given database file:
// ZQuery1 with its 13 fields, ZQuery2 with its 5 fields linked to it through
// DataSource1, and the refresh after every post. Connected, both closed.
class AddressBook {
 public:
  AddressBook(const QString& clientLibrary, const QString& database);
  ~AddressBook();
  AddressBook(const AddressBook&) = delete;
  AddressBook& operator=(const AddressBook&) = delete;

  db::Connection& connection();
  db::Query& addresses();
  db::Query& contacts();
  db::DataSource& addressSource();

 private:
  struct Parts;
  std::unique_ptr<Parts> m_parts;
};

}  // namespace bench
