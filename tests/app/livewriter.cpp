// Another copy of the program on the same database, for the tests of live
// changes: attaches with an embedded engine of its own (the lock folder comes
// from the environment), runs each statement given in a transaction of its
// own and detaches. Arguments: client library, database, statements.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <exception>

#include "db/clientlibrary.h"
#include "db/connection.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() < 3) {
    std::fputs("usage: brisvane_livewriter <client> <database> <statement>...\n", stderr);
    return 2;
  }
  try {
    db::Connection connection;
    connection.setLibraryLocation(args.at(1));
    connection.setDatabase(args.at(2));
    connection.setUser(QStringLiteral("SYSDBA"));
    connection.Connect();
    for (qsizetype i = 3; i < args.size(); ++i) connection.ExecuteDirect(args.at(i));
    connection.Disconnect();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
