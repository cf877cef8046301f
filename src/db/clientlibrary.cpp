#include "clientlibrary.h"

#include <QDir>
#include <QFileInfo>
#include <map>
#include <memory>

#include "databaseerror.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace db {

namespace {

void* openLibrary(const QString& path, QString& error) {
#ifdef _WIN32
  HMODULE h = LoadLibraryW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()));
  if (!h) error = QStringLiteral("Windows error %1").arg(GetLastError());
  return reinterpret_cast<void*>(h);
#else
  void* h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!h) error = QString::fromLocal8Bit(dlerror());
  return h;
#endif
}

void* symbol(void* handle, const char* name) {
#ifdef _WIN32
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
#else
  return dlsym(handle, name);
#endif
}

}  // namespace

ClientLibrary& ClientLibrary::load(const QString& path) {
  static std::map<QString, std::unique_ptr<ClientLibrary>> loaded;
  auto it = loaded.find(path);
  if (it == loaded.end()) {
    it = loaded.emplace(path, std::unique_ptr<ClientLibrary>(new ClientLibrary(path))).first;
  }
  return *it->second;
}

ClientLibrary::ClientLibrary(const QString& path) : m_path(path) {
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
  QString error;
  m_handle = openLibrary(path, error);
  if (!m_handle) {
    throw DatabaseError(QStringLiteral("The Firebird client library %1 cannot be loaded: %2").arg(path, error));
  }
  using MasterFunction = Firebird::IMaster* (*)();
  auto getMaster = reinterpret_cast<MasterFunction>(symbol(m_handle, "fb_get_master_interface"));
  m_sqlCode = reinterpret_cast<SqlCodeFunction>(symbol(m_handle, "isc_sqlcode"));
  if (!getMaster || !m_sqlCode) {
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
  QString message = QString::fromUtf8(buffer, static_cast<qsizetype>(length)).trimmed();
  const ISC_STATUS* errors = status->getErrors();
  const long gds = (errors[0] == isc_arg_gds) ? static_cast<long>(errors[1]) : 0;
  const int sqlCode = static_cast<int>(m_sqlCode(errors));
  throw DatabaseError(message, sqlCode, gds);
}

}  // namespace db
