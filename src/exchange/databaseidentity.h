#pragma once

#include <QString>

namespace db {
class Connection;
class Transaction;
}  // namespace db

namespace exchange {

// The UUID the database was given once by its schema steps, read in
// `transaction`; empty for a database that has none (built by the scripts
// alone and never opened by the program).
QString databaseUuid(db::Connection& connection, db::Transaction& transaction);

}  // namespace exchange
