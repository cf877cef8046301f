#pragma once

#include <QString>

#include "db/clientlibrary.h"

namespace db {
class Connection;
}

namespace exchange {

// The UUID the database was given once by its schema steps, read in
// `transaction`; empty for a database that has none (built by the scripts
// alone and never opened by the program).
QString databaseUuid(db::Connection& connection, Firebird::ITransaction* transaction);

}  // namespace exchange
