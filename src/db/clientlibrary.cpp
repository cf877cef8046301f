#include "db/clientlibrary.h"

#include <QDir>
#include <QFileInfo>
#include <map>
#include <memory>

#include "db/databaseerror.h"
#include "db/locktable.h"

namespace db {

ClientLibrary& ClientLibrary::load(const QString& path) {
  static std::map<QString, std::unique_ptr<ClientLibrary>> loaded;
  auto it = loaded.find(path);
  if (it == loaded.end()) {
    it = loaded.emplace(path, std::unique_ptr<ClientLibrary>(new ClientLibrary(path))).first;
  }
  return *it->second;
}

ClientLibrary::ClientLibrary(const QString& path) : m_path(path), m_library(path) {
  const QFileInfo info(path);
  if (!info.exists()) {
    throw DatabaseError(QStringLiteral("The Firebird client library %1 does not exist.").arg(path));
  }
  // A client folder with its own firebird.conf is a Firebird root: the embedded
  // engine must read that configuration, and gbak started later inherits it.
  const QString folder = info.absolutePath();
  if (QFileInfo::exists(folder + QStringLiteral("/firebird.conf"))) {
    qputenv("FIREBIRD", QFile::encodeName(QDir::toNativeSeparators(folder)));
  }
  rememberEngineLockFolder();
  // Every symbol bound now: a client that lacks one of its own dependencies
  // fails here, with the loader's reason, rather than in the middle of a call.
  m_library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
  if (!m_library.load()) {
    throw DatabaseError(QStringLiteral("The Firebird client library %1 cannot be loaded: %2")
                            .arg(path, m_library.errorString()));
  }
  using MasterFunction = Firebird::IMaster* (*)();
  auto getMaster = reinterpret_cast<MasterFunction>(m_library.resolve("fb_get_master_interface"));
  m_sqlCode = reinterpret_cast<SqlCodeFunction>(m_library.resolve("isc_sqlcode"));
  m_sqlState = reinterpret_cast<SqlStateFunction>(m_library.resolve("fb_sqlstate"));
  if (!getMaster || !m_sqlCode || !m_sqlState) {
    throw DatabaseError(
        QStringLiteral("%1 is not a Firebird client library: it has no fb_get_master_interface.").arg(path));
  }
  m_master = getMaster();
  m_util = m_master->getUtilInterface();
  m_dispatcher = m_master->getDispatcher();
}

void ClientLibrary::raise(Firebird::IStatus* status) const {
  char buffer[2048];
  const unsigned length = m_util->formatStatus(buffer, sizeof buffer, status);
  const QString message = QString::fromUtf8(buffer, static_cast<qsizetype>(length)).trimmed();
  const ISC_STATUS* errors = status->getErrors();
  const long gds = (errors[0] == isc_arg_gds) ? static_cast<long>(errors[1]) : 0;
  const int sqlCode = m_sqlCode(errors);
  FB_SQLSTATE_STRING sqlState{};
  m_sqlState(sqlState, errors);
  throw DatabaseError(message, sqlCode, gds,
                      QString::fromLatin1(sqlState, qstrnlen(sqlState, FB_SQLSTATE_LENGTH)));
}

}  // namespace db
